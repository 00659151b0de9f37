// History rows as JSON objects (see history_rows.hpp).
#include "record_history/history_rows.hpp"

#include <cmath>

#include "db/canonical_json.hpp"

namespace velno::record_history {
namespace {

// The column is mapped by the storage type of the value in the current row, not by the declared
// type of the column.
std::expected<nlohmann::json, db::DbError> column_json(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      // JSON has no form for NaN or infinity, so such a value becomes null.
      return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
    }
    case SQLITE_TEXT: {
      // The text is fetched before its byte count, so the count matches the text that was
      // returned.
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return valid_utf8(std::string_view(bytes, size));
    }
    default:
      // Only SQLITE_BLOB is left for this branch.
      return std::unexpected(db::other_error("BLOB value in a history row"));
  }
}

}  // namespace

// Each step asks utf8_sequence_length for the length of a well-formed sequence at i. Zero means
// the byte at i is ill-formed: it is replaced by U+FFFD and the scan resumes at the next byte. For
// example, "a\xFFb" becomes "a", U+FFFD, "b".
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

std::expected<nlohmann::json, db::DbError> row_object(sqlite3_stmt* statement) {
  nlohmann::json row = nlohmann::json::object();
  const int columns = sqlite3_column_count(statement);
  for (int c = 0; c < columns; ++c) {
    auto value = column_json(statement, c);
    // The first column that fails ends the whole row. No partial object is returned.
    if (!value) return std::unexpected(std::move(value.error()));
    row[sqlite3_column_name(statement, c)] = std::move(*value);
  }
  return row;
}

}  // namespace velno::record_history
