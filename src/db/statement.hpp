// Prepared statements over the locked connection: positional parameters bound at prepare or
// one by one, rows read column by column, and write or read transactions that end in
// ROLLBACK unless committed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "db/db_error.hpp"

namespace velno::db {

// The one statement binder: a value for one positional parameter (?1, ?2, … in the order
// given), NULL, a 64-bit integer or a text. A text is held as a view, so the value it comes
// from must outlive the call it is passed to (a braced list in the call is fine; a text made
// for the call is refused at compile time). An absent optional binds NULL.
class SqlValue {
 public:
  SqlValue(std::nullptr_t) {}
  SqlValue(std::nullopt_t) {}
  SqlValue(std::int64_t value) : value_(value) {}
  SqlValue(int value) : value_(std::int64_t{value}) {}
  SqlValue(std::string_view text) : value_(text) {}
  SqlValue(const char* text) : value_(std::string_view(text)) {}
  SqlValue(const std::string& text) : value_(std::string_view(text)) {}
  SqlValue(std::string&&) = delete;
  template <class T>
  SqlValue(const std::optional<T>& value) : SqlValue(value ? SqlValue(*value) : SqlValue(nullptr)) {}

  // Binds the value to ?index (from 1); answers the engine's result code.
  int bind(sqlite3_stmt* statement, int index) const;

 private:
  std::variant<std::monostate, std::int64_t, std::string_view> value_;
};

class Statement {
 public:
  // Prepares `sql`; when `values` are given they must be as many as its parameters and are
  // bound at once. An engine refusal, an SQL text without a statement or a wrong parameter
  // count is answered as its DbError.
  static std::expected<Statement, DbError> prepare(sqlite3* connection, std::string_view sql,
                                                   std::initializer_list<SqlValue> values = {});
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Bind to ?index (from 1) after the prepare. A text is copied by the engine. A failure is
  // remembered and answered by the next step(), so a chain of binds needs one check.
  void bind(int index, SqlValue value);
  // Binds exactly as many values as the statement has parameters (none included), the first
  // to ?1; another count is a DbError and binds nothing.
  std::expected<void, DbError> bind_all(std::span<const SqlValue> values);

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
