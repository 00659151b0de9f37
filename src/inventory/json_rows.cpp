// Rows as JSON text with sorted members (see json_rows.hpp).
#include "inventory/json_rows.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "json/canonical_json.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {

JsonRowWriter::JsonRowWriter(sqlite3_stmt* statement, std::vector<std::string> extra_names) : statement_(statement) {
  // std::map orders the members by name bytes, so every row lists them in that order. A repeated
  // name keeps only the last column or extra that used it.
  std::map<std::string, int> by_name;  // byte order of the names; a later column replaces an earlier one
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    by_name[name ? name : ""] = column;
  }
  for (std::size_t extra = 0; extra < extra_names.size(); ++extra) {
    // Extras get the indexes -1, -2 and so on, which never collide with real columns at 0 or
    // above. An extra whose name matches a column replaces that column.
    by_name[extra_names[extra]] = -1 - static_cast<int>(extra);
  }
  for (const auto& [name, column] : by_name) {
    std::string key;
    // Each key is escaped and given its colon once here, then reused for every row written.
    json::append_json_string_replacing(key, name);
    key += ':';
    members_.push_back({std::move(key), column});
  }
}

std::expected<void, db::DbError> JsonRowWriter::append(std::string& out,
                                                       std::span<const std::string_view> extra_values) const {
  // Each extra value is appended as it stands, so it must already be JSON text.
  return append_writing(out, [extra_values](std::string& text, std::size_t extra) { text += extra_values[extra]; });
}

std::expected<void, db::DbError> JsonRowWriter::append_writing(std::string& out, const ExtraWriter& write_extra) const {
  out += '{';
  bool first = true;
  for (const auto& member : members_) {
    if (!first) out += ',';
    first = false;
    out += member.key;
    if (member.column < 0) {
      // This undoes the encoding above: column -1 gives extra 0, and column -2 gives extra 1.
      write_extra(out, static_cast<std::size_t>(-1 - member.column));
      continue;
    }
    switch (sqlite3_column_type(statement_, member.column)) {
      case SQLITE_INTEGER:
        json::append_json_integer(out, sqlite3_column_int64(statement_, member.column));
        break;
      case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(statement_, member.column);
        // JSON has no NaN or infinity, so those values are written as null.
        if (std::isfinite(value)) {
          json::append_json_double(out, value);
        } else {
          out += "null";
        }
        break;
      }
      case SQLITE_TEXT:
        json::append_json_string_replacing(out, column_text_view(statement_, member.column));
        break;
      case SQLITE_NULL:
        out += "null";
        break;
      default:
        return std::unexpected(db::other_error(std::string("coluna ") + std::to_string(member.column) +
                                               ": BLOB não representável em JSON"));
    }
  }
  out += '}';
  return {};
}

std::string_view column_text_view(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // A null pointer, such as from a NULL column, gives an empty view. The byte count is read after
  // the text so the length matches it.
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string_view();
}

namespace {

// Where the text of the member `name` holding `value` lies in `row`, between its quotes.
std::pair<std::uint32_t, std::uint32_t> member_value(std::string_view row, std::string_view name,
                                                     std::string_view value) {
  // This builds "name":"value" exactly as the writer would emit it and finds its first occurrence
  // in the row.
  std::string member;
  json::append_json_string_replacing(member, name);
  member += ':';
  const std::size_t value_at = member.size();
  json::append_json_string_replacing(member, value);
  const auto at = row.find(member);
  if (at == std::string_view::npos) return {0, 0};
  // Worked example: for id "ab", the member is "id":"ab" (9 bytes) with value_at 5. The result is
  // {at+6, 9-5-2 = 2}: the offset of a and the two bytes inside the quotes. A miss gives {0, 0}.
  return {static_cast<std::uint32_t>(at + value_at + 1), static_cast<std::uint32_t>(member.size() - value_at - 2)};
}

}  // namespace

ListRow written_row(std::string_view text, std::size_t begin, std::string_view id, std::string_view key_member,
                    std::string_view key) {
  const auto row = text.substr(begin);
  // The row runs from begin to the end of text, so the row must be the last thing appended.
  ListRow written{.begin = begin, .end = text.size()};
  std::tie(written.id_at, written.id_size) = member_value(row, "id", id);
  // With an empty key_member, key_at and key_size keep their defaults.
  if (!key_member.empty()) std::tie(written.key_at, written.key_size) = member_value(row, key_member, key);
  return written;
}

}  // namespace velno::inventory
