// Prepared statements and transactions over the locked connection.
#include "registers/statement.hpp"

#include <utility>

namespace velno::registers {

namespace {

// Dispatches on the variant's alternative. Text is copied by the engine (SQLITE_TRANSIENT), so the
// view may refer to a temporary; the engine's result code is returned.
int bind_value(sqlite3_stmt* statement, int index, const SqlValue& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return sqlite3_bind_null(statement, index);
  if (const auto* number = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(statement, index, *number);
  const auto text = std::get<std::string_view>(value);
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::expected<Statement, db::DbError> Statement::prepare(sqlite3* connection, std::string_view sql,
                                                         std::initializer_list<SqlValue> values) {
  sqlite3_stmt* raw = nullptr;
  // The explicit length means `sql` need not be NUL-terminated; with a null tail pointer only the
  // first statement in `sql` is compiled.
  const int rc = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(db::sqlite_error(connection, rc));
  // Wrapping the handle before the checks below means every early return finalizes it through the
  // destructor.
  Statement statement(connection, raw);
  // The count must match exactly: for example, "VALUES(?1,?2)" with one value is refused before
  // anything is bound.
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(raw)) != values.size()) {
    return std::unexpected(db::other_error("número de parâmetros incorreto: " + std::string(sql)));
  }
  int index = 1;
  for (const auto& value : values) {
    // Parameters are numbered from 1, following the order of `values`.
    const int bound = bind_value(raw, index++, value);
    if (bound != SQLITE_OK) return std::unexpected(db::sqlite_error(connection, bound));
  }
  return statement;
}

// The moved-from object keeps a null statement, and finalizing a null handle does nothing.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(statement_); }

// Any code other than ROW or DONE, such as a busy database or a constraint failure, becomes a
// DbError.
std::expected<bool, db::DbError> Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(db::sqlite_error(connection_, rc));
}

// A NULL column reads as an empty string; optional_text is the reader that tells NULL from "".
std::string Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

// A NULL column reads as 0 under the engine's conversion rules.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

// Steps until DONE, discarding any rows; the count is the engine's change count for the most
// recent write on this connection.
std::expected<int, db::DbError> execute(sqlite3* connection, std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = Statement::prepare(connection, sql, values);
  if (!statement) return std::unexpected(std::move(statement).error());
  while (true) {
    auto row = statement->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) break;
  }
  return sqlite3_changes(connection);
}

std::expected<Transaction, db::DbError> Transaction::begin(sqlite3* connection, Kind kind) {
  // IMMEDIATE takes the write lock at the start, so a busy database fails here rather than partway
  // through the writes.
  const char* sql = kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  const int rc = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
  // A failed begin opened nothing; a transaction that was already open is not ours to end.
  if (rc != SQLITE_OK) return std::unexpected(db::sqlite_error(connection, rc));
  return Transaction(connection);
}

Transaction::~Transaction() {
  // After a successful commit, or if the engine has already rolled back, the connection is back in
  // autocommit and nothing is sent; a moved-from transaction has a null connection.
  if (connection_ && !sqlite3_get_autocommit(connection_)) {
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// A failed COMMIT can leave the transaction open; the destructor then rolls it back.
std::expected<void, db::DbError> Transaction::commit() {
  const int rc = sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(db::sqlite_error(connection_, rc));
  return {};
}

}  // namespace velno::registers
