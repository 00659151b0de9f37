// Row mapping: SQL rows as JSON objects keyed by column name, and typed column readers for the
// readers that map rows into records.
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
#include <vector>

#include "db/db_error.hpp"
#include "db/statement.hpp"

namespace velno::db {

// Prepares `sql`, checks that it takes exactly the given parameters, binds them (the first to
// ?1), and answers every row as a JSON object (row_to_json_object), in an array — empty when
// there is no row. Any failure discards the rows gathered and answers db_error_message's
// sentence. Reads only what the SQL reads.
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::string_view parameter);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::span<const SqlValue> parameters);
std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::initializer_list<SqlValue> parameters);

// Steps `statement` and answers its next row as an object keyed by `names` (a later column
// replaces an earlier one of the same name; keys in ascending byte order): NULL → null,
// INTEGER → integer, REAL → number (non-finite → null), TEXT → string with ill-formed UTF-8
// replaced by U+FFFD (JSON text stays a string). Answers nullopt after the last row. A BLOB, a
// name beyond the row's columns or a failing step answers the error.
std::expected<std::optional<nlohmann::json>, DbError> row_to_json_object(
    const std::vector<std::string>& names, sqlite3_stmt* statement);

// The result column names of `statement`, in column order.
std::vector<std::string> column_names(sqlite3_stmt* statement);

// The kinds a column may be read as (an optional 32-bit integer is NULL or an INTEGER within
// the signed 32-bit range), and the check behind the readers below: a column error
// ("coluna 5 (year): esperado INTEGER, encontrado TEXT", "coluna 5: 2147483648 fora do
// intervalo de 32 bits") unless column `index` of the current row holds its kind.
enum class ColumnKind { text, optional_text, optional_i32 };
std::expected<void, DbError> check_column(sqlite3_stmt* statement, int index, ColumnKind kind);

// Typed readers of column `index` of the current row. A required text must be TEXT (ill-formed
// UTF-8 replaced by U+FFFD); an optional one is NULL or TEXT. Anything else answers a column
// error.
std::expected<std::string, DbError> column_text(sqlite3_stmt* statement, int index);
std::expected<std::optional<std::string>, DbError> column_optional_text(sqlite3_stmt* statement, int index);

}  // namespace velno::db
