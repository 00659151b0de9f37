// Self-finalizing prepared statements (see prepared_statement.hpp).
#include "db/prepared_statement.hpp"

#include <utility>

namespace velno::db {

std::expected<PreparedStatement, DbError> PreparedStatement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The explicit byte count allows `sql` without a terminating NUL.
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    DbError error = sqlite_error(db, rc);
    // A failed prepare may leave the handle null or set; sqlite3_finalize accepts either. The
    // error is built from the connection before that call.
    sqlite3_finalize(statement);
    return std::unexpected(std::move(error));
  }
  return PreparedStatement(db, statement);
}

PreparedStatement::PreparedStatement(PreparedStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), bind_status_(other.bind_status_) {}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

void PreparedStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes the engine copy the bytes, so `text` need not outlive the call.
  const int rc = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  // Only the first failing bind's code is kept; later binds cannot hide it.
  if (bind_status_ == SQLITE_OK) bind_status_ = rc;
}

void PreparedStatement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(statement_, index, value);
  if (bind_status_ == SQLITE_OK) bind_status_ = rc;
}

void PreparedStatement::bind(int index, const std::optional<std::string>& text) {
  if (text) {
    bind(index, std::string_view(*text));
    return;
  }
  // An empty optional binds SQL NULL.
  const int rc = sqlite3_bind_null(statement_, index);
  if (bind_status_ == SQLITE_OK) bind_status_ = rc;
}

void PreparedStatement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  // Clears a remembered bind failure so it does not carry into the next run.
  bind_status_ = SQLITE_OK;
}

std::expected<bool, DbError> PreparedStatement::step() {
  // A remembered bind failure is answered before the statement runs.
  if (bind_status_ != SQLITE_OK) return std::unexpected(sqlite_error(db_, bind_status_));
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(sqlite_error(db_, rc));
}

std::string PreparedStatement::text(int column) const { return std::string(text_view(column)); }

std::string_view PreparedStatement::text_view(int column) const {
  // Text is fetched before its byte count, as SQLite requires for the count to match the returned
  // bytes; a NULL column gives an empty view.
  const auto* bytes = sqlite3_column_text(statement_, column);
  if (bytes == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t PreparedStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<double> PreparedStatement::real(int column) const {
  // NULL is checked first; sqlite3_column_double would read it as 0.0.
  if (is_null(column)) return std::nullopt;
  return sqlite3_column_double(statement_, column);
}

bool PreparedStatement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::expected<void, DbError> execute(sqlite3* db, std::string_view sql) {
  auto statement = PreparedStatement::prepare(db, sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  // Only the first step runs; any rows it yields are not read.
  auto stepped = statement->step();
  if (!stepped) return std::unexpected(std::move(stepped.error()));
  return {};
}

}  // namespace velno::db
