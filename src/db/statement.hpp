// Prepared statements over the locked connection: positional parameters bound at prepare or
// one by one, rows read column by column, and write or read transactions that end in
// ROLLBACK unless committed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "db/db_error.hpp"

namespace velno::db {

// A value bound to one positional parameter (?1, ?2, … in the order given).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

inline SqlValue sql_text(const std::optional<std::string>& text) {
  return text ? SqlValue(std::string_view(*text)) : SqlValue(nullptr);
}

class Statement {
 public:
  // Prepares `sql`; when `values` are given they must be as many as its parameters and are
  // bound at once. An engine refusal is answered as its DbError.
  static std::expected<Statement, DbError> prepare(sqlite3* connection, std::string_view sql,
                                                   std::initializer_list<SqlValue> values = {});
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Bind to ?index (from 1) after the prepare. The text is copied by the engine. A failure is
  // remembered and answered by the next step(), so a chain of binds needs one check.
  void bind(int index, std::string_view text);
  void bind(int index, std::int64_t value);
  void bind(int index, const std::optional<std::string>& text);

  // Back to before the first row with the bindings cleared, for another run.
  void reset();

  // Advances to the next row: true when one is there, false when the statement is done.
  std::expected<bool, DbError> step();

  // Column readers for the current row; a NULL text reads as empty, a NULL real as none.
  std::string text(int column) const;
  std::string_view text_view(int column) const;  // valid until the next step or reset
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  std::optional<double> real(int column) const;
  bool is_null(int column) const;
  // The engine's statement, for readers that map many columns themselves.
  sqlite3_stmt* handle() const { return statement_; }

 private:
  Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}
  void keep_bind_status(int rc);

  sqlite3* connection_;
  sqlite3_stmt* statement_;
  int bind_status_ = SQLITE_OK;
};

// Runs one statement to its end and answers the number of rows it changed.
std::expected<int, DbError> execute(sqlite3* connection, std::string_view sql,
                                    std::initializer_list<SqlValue> values = {});

// "BEGIN IMMEDIATE" (or "BEGIN DEFERRED" for a read) on construction by begin(); the
// destructor rolls back whenever the connection is still inside a transaction, so every
// failure after the begin, and a failed commit, leave nothing behind. A rollback failure is
// ignored: the first failure is the one answered.
class Transaction {
 public:
  enum class Kind { immediate, deferred };
  static std::expected<Transaction, DbError> begin(sqlite3* connection, Kind kind = Kind::immediate);
  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  std::expected<void, DbError> commit();

 private:
  explicit Transaction(sqlite3* connection) : connection_(connection) {}
  sqlite3* connection_;
};

}  // namespace velno::db
