// A prepared statement that finalizes itself, with positional text/integer/null binding and
// errors as DbError values.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace velno::db {

class PreparedStatement {
 public:
  // Prepares `sql` on `db`; the error of a failed prepare is answered instead.
  static std::expected<PreparedStatement, DbError> prepare(sqlite3* db, std::string_view sql);

  PreparedStatement(PreparedStatement&& other) noexcept;
  PreparedStatement& operator=(PreparedStatement&&) = delete;
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  ~PreparedStatement();

  // Bind to ?index (from 1). The text is copied by the engine. A failure is remembered and
  // answered by the next step(), so a chain of binds needs one check.
  void bind(int index, std::string_view text);
  void bind(int index, std::int64_t value);
  void bind(int index, const std::optional<std::string>& text);

  // Back to before the first row with the bindings cleared, for another run.
  void reset();

  // Advances to the next row: true for a row, false at the end, or the error.
  std::expected<bool, DbError> step();

  // Column readers for the current row; a NULL text reads as empty, a NULL real as none.
  std::string text(int column) const;
  std::string_view text_view(int column) const;  // valid until the next step or reset
  std::int64_t integer(int column) const;
  std::optional<double> real(int column) const;
  bool is_null(int column) const;

  sqlite3_stmt* handle() const { return statement_; }

 private:
  PreparedStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  sqlite3* db_;
  sqlite3_stmt* statement_;
  int bind_status_ = SQLITE_OK;
};

// Runs one statement without parameters or rows ("BEGIN IMMEDIATE", "COMMIT" …).
std::expected<void, DbError> execute(sqlite3* db, std::string_view sql);

}  // namespace velno::db
