// The generator's thin SQLite layer (see sql.hpp).
#include "workshop/sql.hpp"

namespace velno::workshop {

// The view is copied into a string for its terminating null; the message comes from exec's error
// or, failing that, the connection; the SQL is cut to 200 characters in it.
void exec(sqlite3* db, std::string_view sql) {
  char* error = nullptr;
  const std::string text(sql);
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw GenerationFailed(message + " in: " + text.substr(0, 200));
  }
}

// Prepared once with the persistent flag for reuse across many rows; sql_ is kept for error
// messages.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) {
  if (sqlite3_prepare_v3(db, sql_.c_str(), static_cast<int>(sql_.size()), SQLITE_PREPARE_PERSISTENT, &statement_,
                         nullptr) != SQLITE_OK) {
    throw GenerationFailed(std::string(sqlite3_errmsg(db)) + " in: " + sql_);
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// run() binds, steps and resets while its arguments live: the engine need not copy them.
void Statement::bind(int index, std::string_view text) {
  // SQLITE_STATIC means no copy: the text must live until step, which run does within the same
  // call.
  sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
void Statement::bind(int index, std::nullopt_t) { sqlite3_bind_null(statement_, index); }

void Statement::step() {
  const int rc = sqlite3_step(statement_);
  // A returned row counts as success; the statement is reset on both paths so the next run can
  // bind again.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(statement_);
    throw GenerationFailed(message + " in: " + sql_.substr(0, 200));
  }
  sqlite3_reset(statement_);
}

std::int64_t Statement::step_integer() {
  const int rc = sqlite3_step(statement_);
  if (rc != SQLITE_ROW) {
    // Reads column 0 before resetting, since reset discards the row; no row at all is reported as
    // "no row".
    const std::string message = rc == SQLITE_DONE ? "no row" : sqlite3_errmsg(db_);
    sqlite3_reset(statement_);
    throw GenerationFailed(message + " in: " + sql_.substr(0, 200));
  }
  const auto value = sqlite3_column_int64(statement_, 0);
  sqlite3_reset(statement_);
  return value;
}

}  // namespace velno::workshop
