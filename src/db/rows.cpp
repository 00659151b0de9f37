// Row mapping: SQL rows as JSON objects keyed by column name, parameter binding, and typed
// column readers for the readers that map rows into records.
#include "db/rows.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "common/expected.hpp"
#include "common/text.hpp"

namespace velno::db {
namespace {

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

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

DbError column_error(sqlite3_stmt* statement, int index, const char* wanted) {
  const char* name = sqlite3_column_name(statement, index);
  return other_error(std::string("coluna ") + std::to_string(index) + " (" + (name ? name : "?") +
                     "): esperado " + wanted + ", encontrado " +
                     type_name(sqlite3_column_type(statement, index)));
}

std::string text_at(sqlite3_stmt* statement, int index) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
  return replace_invalid_utf8(std::string_view(bytes ? bytes : "", bytes ? size : 0));
}

std::expected<nlohmann::json, DbError> collect_rows(sqlite3* connection, std::string_view sql,
                                                    std::span<const SqlParam> parameters) {
  sqlite3_stmt* raw = nullptr;
  const int prepared =
      sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  OwnedStatement statement(raw);
  if (prepared != SQLITE_OK) return std::unexpected(sqlite_error(connection, prepared));
  if (statement == nullptr) return std::unexpected(other_error("instrução SQL vazia"));
  const auto names = column_names(statement.get());
  const int expected = sqlite3_bind_parameter_count(statement.get());
  if (static_cast<std::size_t>(expected) != parameters.size()) {
    return std::unexpected(other_error("número de parâmetros incorreto: esperados " +
                                       std::to_string(expected) + ", recebidos " +
                                       std::to_string(parameters.size())));
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int bound = parameters[i].bind(statement.get(), static_cast<int>(i + 1));
    if (bound != SQLITE_OK) return std::unexpected(sqlite_error(connection, bound));
  }
  auto rows = nlohmann::json::array();
  while (auto row = TRY(row_to_json_object(names, statement.get()))) rows.push_back(std::move(*row));
  return rows;
}

std::expected<nlohmann::json, std::string> as_sentence(std::expected<nlohmann::json, DbError> rows) {
  if (!rows) return std::unexpected(db_error_message(std::move(rows.error())));
  return std::move(*rows);
}

}  // namespace

SqlParam::SqlParam(const std::optional<std::string>& value) {
  if (value) value_ = *value;
}

SqlParam::SqlParam(std::optional<std::int64_t> value) {
  if (value) value_ = *value;
}

int SqlParam::bind(sqlite3_stmt* statement, int index) const {
  if (const auto* integer = std::get_if<std::int64_t>(&value_))
    return sqlite3_bind_int64(statement, index, *integer);
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  return sqlite3_bind_null(statement, index);
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql) {
  return as_sentence(collect_rows(connection, sql, {}));
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::string_view parameter) {
  const SqlParam parameters[] = {parameter};
  return as_sentence(collect_rows(connection, sql, parameters));
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::span<const SqlParam> parameters) {
  return as_sentence(collect_rows(connection, sql, parameters));
}

std::expected<nlohmann::json, std::string> query_rows_json(sqlite3* connection, std::string_view sql,
                                                           std::initializer_list<SqlParam> parameters) {
  return as_sentence(collect_rows(connection, sql, std::span(parameters.begin(), parameters.size())));
}

std::vector<std::string> column_names(sqlite3_stmt* statement) {
  std::vector<std::string> names;
  const int count = sqlite3_column_count(statement);
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name ? name : "");
  }
  return names;
}

std::expected<std::optional<nlohmann::json>, DbError> row_to_json_object(
    const std::vector<std::string>& names, sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) return std::unexpected(sqlite_error(sqlite3_db_handle(statement), rc));
  auto object = nlohmann::json::object();
  const int available = sqlite3_data_count(statement);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i);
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
        if (std::isfinite(real)) value = real;
        break;
      }
      case SQLITE_TEXT:
        value = text_at(statement, index);
        break;
      default:
        return std::unexpected(column_error(statement, index, "valor sem BLOB"));
    }
    object[names[i]] = std::move(value);
  }
  return object;
}

std::expected<std::int64_t, DbError> count_rows_by_id(sqlite3_stmt* statement, std::string_view id) {
  sqlite3* connection = sqlite3_db_handle(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  const int bound = sqlite3_bind_text64(statement, 1, id.data(), id.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bound != SQLITE_OK) return std::unexpected(sqlite_error(connection, bound));
  const int rc = sqlite3_step(statement);
  std::expected<std::int64_t, DbError> result;
  if (rc == SQLITE_ROW) {
    result = sqlite3_column_int64(statement, 0);
  } else {
    result =
        std::unexpected(rc == SQLITE_DONE ? other_error("contagem sem linha") : sqlite_error(connection, rc));
  }
  sqlite3_reset(statement);
  return result;
}

std::expected<std::string, DbError> column_text(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) != SQLITE_TEXT) {
    return std::unexpected(column_error(statement, index, "TEXT"));
  }
  return text_at(statement, index);
}

std::expected<std::optional<std::string>, DbError> column_optional_text(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  return column_text(statement, index);
}

std::expected<std::optional<std::int32_t>, DbError> column_optional_i32(sqlite3_stmt* statement, int index) {
  const int type = sqlite3_column_type(statement, index);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_INTEGER) return std::unexpected(column_error(statement, index, "INTEGER"));
  const std::int64_t value = sqlite3_column_int64(statement, index);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(other_error("coluna " + std::to_string(index) + ": " + std::to_string(value) +
                                       " fora do intervalo de 32 bits"));
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace velno::db
