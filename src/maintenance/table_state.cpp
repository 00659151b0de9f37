// Table fingerprints (see table_state.hpp).
#include "maintenance/table_state.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/text.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"
#include "maintenance/sha256.hpp"

namespace velno::maintenance {

namespace {

constexpr auto kNoColumns = "Tabela sem colunas conhecidas no backup.";
constexpr auto kInvalidText = "Texto SQLite inválido.";

std::string quote_identifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

// The text's bytes as a JSON string, escaping only quote, backslash and the control bytes.
void append_text_bytes(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0f];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::vector<std::string> quote_sql_identifiers(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back(quote_identifier(name));
  return quoted;
}

bool append_row_line(std::string& out, sqlite3_stmt* statement) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '[';
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_NULL: out += "null"; break;
      case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(statement, i)); break;
      case SQLITE_FLOAT:
        out += "{\"real_bits\":";
        out += std::to_string(std::bit_cast<std::uint64_t>(sqlite3_column_double(statement, i)));
        out += '}';
        break;
      case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
        if (!is_valid_utf8(text)) return false;
        out += "{\"text\":";
        append_text_bytes(out, text);
        out += '}';
        break;
      }
      default: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
        const int size = sqlite3_column_bytes(statement, i);
        out += "{\"blob\":\"";
        for (int b = 0; b < size; ++b) {
          out += kHex[bytes[b] >> 4];
          out += kHex[bytes[b] & 0x0f];
        }
        out += "\"}";
      }
    }
  }
  out += ']';
  return true;
}

std::expected<TableState, std::string> table_state(sqlite3* connection, std::string_view table,
                                                   const std::optional<std::vector<std::string>>& known_columns) {
  const std::string quoted_table = quote_identifier(table);
  std::vector<std::string> current;
  {
    StatementHandle info;
    const std::string sql = "PRAGMA table_info(" + quoted_table + ")";
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &info.statement, nullptr) != SQLITE_OK) {
      return std::unexpected(sqlite_copy_error(connection));
    }
    while (true) {
      const int rc = sqlite3_step(info.statement);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return std::unexpected(std::string(sqlite3_errmsg(connection)));
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.statement, 1));
      current.emplace_back(name ? name : "", static_cast<std::size_t>(sqlite3_column_bytes(info.statement, 1)));
    }
  }
  std::vector<std::string> columns;
  if (known_columns) {
    for (const auto& known : *known_columns) {
      if (std::find(current.begin(), current.end(), known) == current.end()) {
        return std::unexpected(kColumnNotPreserved);
      }
    }
    columns = *known_columns;
  } else {
    columns = std::move(current);
  }
  if (columns.empty()) return std::unexpected(kNoColumns);

  std::string sql = "SELECT ";
  const auto quoted = quote_sql_identifiers(columns);
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (i > 0) sql += ',';
    sql += quoted[i];
  }
  sql += " FROM " + quoted_table + " ORDER BY rowid";
  StatementHandle rows;
  if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &rows.statement, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  Sha256 hash;
  std::uint64_t count = 0;
  std::string line;
  while (true) {
    const int rc = sqlite3_step(rows.statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(connection));
    line.clear();
    if (!append_row_line(line, rows.statement)) return std::unexpected(kInvalidText);
    line += '\n';
    hash.update(line);
    ++count;
  }
  return TableState{std::move(columns), count, hash.hex_digest()};
}

std::expected<void, std::string> compare_table_states(sqlite3* connection, const SqlState& recorded) {
  for (const auto& [name, state] : recorded.tables) {
    if (name == "app_maintenance") continue;
    const auto now = TRY(table_state(connection, name, state.columns));
    if (now != state) return std::unexpected("A tabela " + name + " não foi preservada na cópia de restauração.");
  }
  return {};
}

}  // namespace velno::maintenance
