// Row mapping: SQL rows as JSON objects keyed by column name, and typed column readers for the
// readers that map rows into records.
#include "db/rows.hpp"

#include <cmath>
#include <limits>

#include "common/expected.hpp"
#include "common/text.hpp"

namespace velno::db {
namespace {

// Any code other than NULL, INTEGER, FLOAT and TEXT is named BLOB.
const char* type_name(int type) {
  switch (type) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    default:
      return "BLOB";
  }
}

// The message names the column's index, its name ("?" when the engine gives none), the type wanted
// and the type found.
DbError column_error(sqlite3_stmt* statement, int index, const char* wanted) {
  const char* name = sqlite3_column_name(statement, index);
  return other_error(std::string("coluna ") + std::to_string(index) + " (" + (name ? name : "?") +
                     "): esperado " + wanted + ", encontrado " +
                     type_name(sqlite3_column_type(statement, index)));
}

std::string text_at(sqlite3_stmt* statement, int index) {
  // Text is fetched before its byte count so the count describes the returned bytes; NULL becomes
  // an empty string.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
  // Every text read passes through replace_invalid_utf8 before reaching a record or JSON.
  return replace_invalid_utf8(std::string_view(bytes ? bytes : "", bytes ? size : 0));
}

std::expected<nlohmann::json, DbError> collect_rows(sqlite3* connection, std::string_view sql,
                                                    std::span<const SqlValue> parameters) {
  auto statement = TRY(Statement::prepare(connection, sql));
  // Names are read once, before binding, and reused for every row.
  const auto names = column_names(statement.handle());
  TRY(statement.bind_all(parameters));
  auto rows = nlohmann::json::array();
  while (auto row = TRY(row_to_json_object(names, statement.handle()))) rows.push_back(std::move(*row));
  return rows;
}

}  // namespace

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql) {
  return collect_rows(connection, sql, {});
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::string_view parameter) {
  // The single text parameter is wrapped as a one-element array for ?1.
  const SqlValue parameters[] = {parameter};
  return collect_rows(connection, sql, parameters);
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::span<const SqlValue> parameters) {
  return collect_rows(connection, sql, parameters);
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::initializer_list<SqlValue> parameters) {
  return collect_rows(connection, sql, std::span(parameters.begin(), parameters.size()));
}

std::vector<std::string> column_names(sqlite3_stmt* statement) {
  std::vector<std::string> names;
  const int count = sqlite3_column_count(statement);
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    // A column without a name gets an empty key.
    names.emplace_back(name ? name : "");
  }
  return names;
}

std::expected<std::optional<nlohmann::json>, DbError> row_to_json_object(
    const std::vector<std::string>& names, sqlite3_stmt* statement) {
  // Steps the statement itself: nullopt at the end, the engine's error on failure.
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) return std::unexpected(sqlite_error(sqlite3_db_handle(statement), rc));
  auto object = nlohmann::json::object();
  const int available = sqlite3_data_count(statement);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i);
    // A name beyond the columns the current row holds gives an error instead of reading past them.
    if (index >= available)
      return std::unexpected(other_error("índice de coluna inválido: " + std::to_string(i)));
    nlohmann::json value;
    switch (sqlite3_column_type(statement, index)) {
      case SQLITE_NULL:
        break;
      case SQLITE_INTEGER:
        value = sqlite3_column_int64(statement, index);
        break;
      case SQLITE_FLOAT: {
        const double real = sqlite3_column_double(statement, index);
        // NaN and infinities stay JSON null, since JSON has no number for them.
        if (std::isfinite(real)) value = real;
        break;
      }
      case SQLITE_TEXT:
        value = text_at(statement, index);
        break;
      default:
        // A BLOB column fails the whole row.
        return std::unexpected(column_error(statement, index, "valor sem BLOB"));
    }
    // Columns sharing a name share one key, and the later column's value wins.
    object[names[i]] = std::move(value);
  }
  return object;
}

std::expected<void, DbError> check_column(sqlite3_stmt* statement, int index, ColumnKind kind) {
  const int type = sqlite3_column_type(statement, index);
  // NULL passes for optional_text and optional_i32 only.
  if (type == SQLITE_NULL && kind != ColumnKind::text) return {};
  if (kind != ColumnKind::optional_i32) {
    if (type != SQLITE_TEXT) return std::unexpected(column_error(statement, index, "TEXT"));
    return {};
  }
  if (type != SQLITE_INTEGER) return std::unexpected(column_error(statement, index, "INTEGER"));
  const std::int64_t value = sqlite3_column_int64(statement, index);
  // A value must fit 32 bits: 3000000000 exceeds 2147483647 and is refused, while -5 passes.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(other_error("coluna " + std::to_string(index) + ": " + std::to_string(value) +
                                       " fora do intervalo de 32 bits"));
  }
  return {};
}

std::expected<std::string, DbError> column_text(sqlite3_stmt* statement, int index) {
  TRY(check_column(statement, index, ColumnKind::text));
  return text_at(statement, index);
}

std::expected<std::optional<std::string>, DbError> column_optional_text(sqlite3_stmt* statement, int index) {
  TRY(check_column(statement, index, ColumnKind::optional_text));
  // After the check the column is NULL or TEXT; NULL maps to an empty optional.
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  return text_at(statement, index);
}

}  // namespace velno::db
