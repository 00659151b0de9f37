// Prepared statements for the register and personalization commands: positional parameters,
// rows read column by column, write transactions that end in ROLLBACK unless committed.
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

namespace velno::registers {

// A value bound to one positional parameter (?1, ?2, … in the order given).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

inline SqlValue sql_text(const std::optional<std::string>& text) {
  return text ? SqlValue(std::string_view(*text)) : SqlValue(nullptr);
}

class Statement {
 public:
  // Prepares `sql` and binds `values`; an engine refusal is answered as its DbError.
  static std::expected<Statement, db::DbError> prepare(sqlite3* connection, std::string_view sql,
                                                       std::initializer_list<SqlValue> values = {});
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Advances to the next row: true when one is there, false when the statement is done.
  std::expected<bool, db::DbError> step();

  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;
  // The engine's statement, for readers that map many columns themselves.
  sqlite3_stmt* handle() const { return statement_; }

 private:
  Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}
  sqlite3* connection_;
  sqlite3_stmt* statement_;
};

// Runs one statement to its end and answers the number of rows it changed.
std::expected<int, db::DbError> execute(sqlite3* connection, std::string_view sql,
                                        std::initializer_list<SqlValue> values = {});

// "BEGIN IMMEDIATE" (or "BEGIN DEFERRED" for a read) on construction by begin(); the
// destructor rolls back whenever the connection is still inside a transaction, so every
// failure after the begin, and a failed commit, leave nothing behind. A rollback failure is
// ignored: the first failure is the one answered.
class Transaction {
 public:
  enum class Kind { immediate, deferred };
  static std::expected<Transaction, db::DbError> begin(sqlite3* connection, Kind kind = Kind::immediate);
  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  std::expected<void, db::DbError> commit();

 private:
  explicit Transaction(sqlite3* connection) : connection_(connection) {}
  sqlite3* connection_;
};

}  // namespace velno::registers
