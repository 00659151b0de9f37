// Prepared statements and transactions over the locked connection (see statement.hpp).
#include "db/statement.hpp"

#include <utility>

#include "common/expected.hpp"

namespace velno::db {

// Dispatches on which alternative the variant holds. Text is bound with SQLITE_TRANSIENT, so the
// engine makes its own copy and the view only has to live through this call. The engine's result
// code is returned unchanged.
int SqlValue::bind(sqlite3_stmt* statement, int index) const {
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return sqlite3_bind_int64(statement, index, *number);
  if (const auto* text = std::get_if<std::string_view>(&value_)) {
    // An empty view may hold no pointer at all, which the engine would bind as NULL.
    return sqlite3_bind_text64(statement, index, text->data() ? text->data() : "", text->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }
  // The empty alternative is what nullptr, nullopt and an absent optional all leave behind, so
  // each of them binds NULL.
  return sqlite3_bind_null(statement, index);
}

std::expected<Statement, DbError> Statement::prepare(sqlite3* connection, std::string_view sql,
                                                     std::initializer_list<SqlValue> values) {
  sqlite3_stmt* raw = nullptr;
  // Passing the size lets the engine read a view that has no terminating NUL. Only the first
  // statement in the text is compiled, because the tail pointer is not requested.
  const int rc = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    // The error is built before finalize, so it describes the failed prepare.
    DbError error = sqlite_error(connection, rc);
    sqlite3_finalize(raw);
    return std::unexpected(std::move(error));
  }
  // The engine answers SQLITE_OK with no handle when the text holds only white space or comments.
  if (raw == nullptr) return std::unexpected(other_error("instrução SQL vazia"));
  // From here the Statement owns the handle, so a bind failure below finalizes it when the
  // function returns.
  Statement statement(connection, raw);
  // An empty list skips the count check entirely. This lets a statement with parameters be
  // prepared now and bound one by one later.
  if (values.size() == 0) return statement;
  TRY(statement.bind_all(std::span(values.begin(), values.size())));
  return statement;
}

std::expected<void, DbError> Statement::bind_all(std::span<const SqlValue> values) {
  const int expected = sqlite3_bind_parameter_count(statement_);
  // The count is checked before any value is bound, so a mismatch binds nothing. For example, SQL
  // with ?1 and ?2 given three values answers "esperados 2, recebidos 3".
  if (static_cast<std::size_t>(expected) != values.size()) {
    return std::unexpected(other_error("número de parâmetros incorreto: esperados " + std::to_string(expected) +
                                       ", recebidos " + std::to_string(values.size())));
  }
  int index = 1;
  // Binding stops at the first failing value, and the values before it stay bound.
  for (const auto& value : values) {
    const int bound = value.bind(statement_, index++);
    if (bound != SQLITE_OK) return std::unexpected(sqlite_error(connection_, bound));
  }
  return {};
}

// The source's handle is set to null so that only one destructor finalizes the statement.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      bind_status_(other.bind_status_) {}

Statement::~Statement() { sqlite3_finalize(statement_); }

// Only the first failure is kept; later codes, including later successes, never overwrite it.
void Statement::keep_bind_status(int rc) {
  if (bind_status_ == SQLITE_OK) bind_status_ = rc;
}

void Statement::bind(int index, SqlValue value) { keep_bind_status(value.bind(statement_, index)); }

// The result of sqlite3_reset is ignored. Clearing the bindings sets every parameter back to NULL,
// and clearing bind_status_ keeps an earlier failed bind from blocking the next run.
void Statement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  bind_status_ = SQLITE_OK;
}

std::expected<bool, DbError> Statement::step() {
  // A remembered bind failure is answered before the engine runs, so the statement never executes
  // with a parameter left unbound.
  if (bind_status_ != SQLITE_OK) return std::unexpected(sqlite_error(connection_, bind_status_));
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(sqlite_error(connection_, rc));
}

std::string Statement::text(int column) const { return std::string(text_view(column)); }

std::string_view Statement::text_view(int column) const {
  // The text pointer is fetched before sqlite3_column_bytes, so the length counts the UTF-8 form.
  // A NULL column gives an empty view.
  const auto* bytes = sqlite3_column_text(statement_, column);
  if (bytes == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
  // The type is checked first because text() reads NULL as empty.
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<double> Statement::real(int column) const {
  if (is_null(column)) return std::nullopt;
  return sqlite3_column_double(statement_, column);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

// Steps until the statement is done and discards any rows. sqlite3_changes counts the rows changed
// by the connection's most recently completed INSERT, UPDATE or DELETE.
std::expected<int, DbError> execute(sqlite3* connection, std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = TRY(Statement::prepare(connection, sql, values));
  while (TRY(statement.step())) {
  }
  return sqlite3_changes(connection);
}

std::expected<Transaction, DbError> Transaction::begin(sqlite3* connection, Kind kind) {
  const char* sql = kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  const int rc = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
  // A failed begin opened nothing; a transaction that was already open is not ours to end.
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection, rc));
  return Transaction(connection);
}

Transaction::~Transaction() {
  // The connection is null after a move. Autocommit is back on after a successful commit, so
  // nothing is rolled back then, but a failed commit leaves the transaction open and it is rolled
  // back here.
  if (connection_ && !sqlite3_get_autocommit(connection_)) {
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

std::expected<void, DbError> Transaction::commit() {
  // connection_ is kept after a commit; the destructor decides from the autocommit state instead.
  const int rc = sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection_, rc));
  return {};
}

}  // namespace velno::db
