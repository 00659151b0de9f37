// Row mapping: SQL rows as JSON objects keyed by column name, parameter binding, and typed
// column readers for the readers that map rows into records.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/db_error.hpp"

namespace velno::db {

// One positional statement parameter: NULL, a 64-bit integer or a text.
class SqlParam {
 public:
  SqlParam(std::nullopt_t) {}
  SqlParam(std::int64_t value) : value_(value) {}
  SqlParam(int value) : value_(std::int64_t{value}) {}
  SqlParam(std::string value) : value_(std::move(value)) {}
  SqlParam(std::string_view value) : value_(std::string(value)) {}
  SqlParam(const char* value) : value_(std::string(value)) {}
  SqlParam(const std::optional<std::string>& value);
  SqlParam(std::optional<std::int64_t> value);

  // Binds the value to ?index (from 1); answers the engine's result code.
  int bind(sqlite3_stmt* statement, int index) const;

 private:
  std::variant<std::monostate, std::int64_t, std::string> value_;
};

// Prepares `sql`, checks that it takes exactly the given parameters, binds them (the first to
// ?1), and answers every row as a JSON object (row_to_json_object), in an array — empty when
// there is no row. Any failure discards the rows gathered and answers db_error_message's
// sentence. Reads only what the SQL reads.
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::string_view parameter);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::span<const SqlParam> parameters);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::initializer_list<SqlParam> parameters);

// Steps `statement` and answers its next row as an object keyed by `names` (a later column
// replaces an earlier one of the same name; keys in ascending byte order): NULL → null,
// INTEGER → integer, REAL → number (non-finite → null), TEXT → string with ill-formed UTF-8
// replaced by U+FFFD (JSON text stays a string). Answers nullopt after the last row. A BLOB, a
// name beyond the row's columns or a failing step answers the error.
std::expected<std::optional<nlohmann::json>, DbError> row_to_json_object(
    const std::vector<std::string>& names, sqlite3_stmt* statement);

// The result column names of `statement`, in column order.
std::vector<std::string> column_names(sqlite3_stmt* statement);

// Runs a caller-prepared "SELECT count(*) … WHERE id=?1" with `id` and answers its integer;
// the statement is reset afterwards so it can be run again.
std::expected<std::int64_t, DbError> count_rows_by_id(sqlite3_stmt* statement, std::string_view id);

// Typed readers of column `index` of the current row. A required text must be TEXT (ill-formed
// UTF-8 replaced by U+FFFD); an optional one is NULL or TEXT; an optional 32-bit integer is
// NULL or an INTEGER within the signed 32-bit range. Anything else answers a column error.
std::expected<std::string, DbError> column_text(sqlite3_stmt* statement, int index);
std::expected<std::optional<std::string>, DbError> column_optional_text(sqlite3_stmt* statement, int index);
std::expected<std::optional<std::int32_t>, DbError> column_optional_i32(sqlite3_stmt* statement, int index);

}  // namespace velno::db
