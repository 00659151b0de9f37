// History page rows as JSON objects (see history_rows.hpp).
#include "record_history/history_rows.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "common/expected.hpp"
#include "db/canonical_json.hpp"
#include "db/prepared_statement.hpp"

namespace velno::record_history {
namespace {

std::expected<nlohmann::json, db::DbError> column_json(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return valid_utf8(std::string_view(bytes, size));
    }
    default:
      return std::unexpected(db::other_error("BLOB value in a history row"));
  }
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = db::utf8_sequence_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::expected<nlohmann::json, db::DbError> history_rows_json(sqlite3* db, std::string_view sql, std::string_view id,
                                                             std::string_view kind, std::int64_t limit,
                                                             std::int64_t offset) {
  auto statement = TRY(db::PreparedStatement::prepare(db, sql));
  statement.bind(1, id);
  statement.bind(2, kind);
  statement.bind(3, limit);
  statement.bind(4, offset);
  const int columns = sqlite3_column_count(statement.handle());
  std::vector<std::string> names;
  for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(statement.handle(), c));
  nlohmann::json rows = nlohmann::json::array();
  while (TRY(statement.step())) {
    nlohmann::json row = nlohmann::json::object();
    for (int c = 0; c < columns; ++c) row[names[static_cast<std::size_t>(c)]] = TRY(column_json(statement.handle(), c));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velno::record_history
