// Table fingerprints (see table_state.hpp).
#include "maintenance/table_state.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "common/text.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"
#include "maintenance/sha256.hpp"

namespace velno::maintenance {

namespace {

constexpr auto kNoColumns = "Tabela sem colunas conhecidas no backup.";
constexpr auto kInvalidText = "Texto SQLite inválido.";
// 65536 bytes. A block is handed to the digest once it reaches this size, so one long row can make
// a block larger.
constexpr std::size_t kDigestBlock = 1 << 16;

// Each embedded double quote is doubled and the whole is wrapped in quotes, so the result is
// always a single identifier. An empty name gives "".
std::string quote_identifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

// The text's bytes as a JSON string, escaping only quote, backslash and the control bytes;
// false when the text is not valid UTF-8. Runs of bytes that need no escape are appended
// whole, and only texts holding a byte above 0x7F are decoded.
bool append_text_bytes(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Index of the first byte above 0x7F. It stays text.size() for pure ASCII, and then the UTF-8
  // check is skipped.
  std::size_t first_wide = text.size();
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && first_wide == text.size()) first_wide = i;
    // Bytes from 0x20 up, including 0x7F and every byte above 0x7F, stay in the pending run and
    // are copied later in one piece.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The pending run is flushed before the escape, so the output keeps the input's byte order.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0f]};
        out.append(escape, sizeof escape);
      }
    }
  }
  // The escaped output is written even when the text later proves not to be UTF-8. On false, `out`
  // holds a partial line, and table_state drops the whole block.
  out.append(text.data() + run, text.size() - run);
  out += '"';
  // Bytes before the first one above 0x7F are whole characters, so the rest decides.
  return first_wide == text.size() || is_valid_utf8(text.substr(first_wide));
}

template <class Number>
void append_number(std::string& out, Number value) {
  // 24 bytes hold any 64-bit value in decimal: at most 20 digits plus a sign.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

std::vector<std::string> quote_sql_identifiers(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back(quote_identifier(name));
  return quoted;
}

// The default arm takes SQLITE_BLOB. Each value is written from its storage class, not from the
// declared column type, so 1 and 1.0 give different lines.
bool append_row_line(std::string& out, sqlite3_stmt* statement) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '[';
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_NULL: out += "null"; break;
      case SQLITE_INTEGER: append_number(out, sqlite3_column_int64(statement, i)); break;
      case SQLITE_FLOAT:
        out += "{\"real_bits\":";
        // The double's 64-bit pattern is written as an unsigned decimal. The line then separates
        // 0.0 from -0.0 and does not depend on how floats are formatted.
        append_number(out, std::bit_cast<std::uint64_t>(sqlite3_column_double(statement, i)));
        out += '}';
        break;
      case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        // column_bytes is called after column_text, so the length is that of the text just
        // fetched. A null pointer is read as empty text.
        const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
        out += "{\"text\":";
        if (!append_text_bytes(out, text)) return false;
        out += '}';
        break;
      }
      default: {
        // Room for two hex digits per byte is made first and then filled in place. Bytes 0x0A 0xFF
        // give "0aff". A zero-length blob gives "" and its pointer is never read.
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
        out += "{\"blob\":\"";
        const std::size_t at = out.size();
        out.resize(at + 2 * size);
        for (std::size_t b = 0; b < size; ++b) {
          out[at + 2 * b] = kHex[bytes[b] >> 4];
          out[at + 2 * b + 1] = kHex[bytes[b] & 0x0f];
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
  // Every recorded column must still exist. Columns added since are ignored, so a copy with an
  // extra column can still match.
  if (known_columns) {
    for (const auto& known : *known_columns) {
      if (std::find(current.begin(), current.end(), known) == current.end()) {
        return std::unexpected(kColumnNotPreserved);
      }
    }
    // The recorded order is kept, so the row lines read their values in the same order as when the
    // state was recorded.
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
  // Ordering by rowid fixes the row order, which keeps the digest repeatable across runs.
  sql += " FROM " + quoted_table + " ORDER BY rowid";
  StatementHandle rows;
  if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &rows.statement, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  // Lines are gathered into blocks of about kDigestBlock bytes before they are fed to the
  // digest: the digest input stays the lines one after the other.
  Sha256 hash;
  // Rows read. It becomes the TableState count alongside the digest.
  std::uint64_t count = 0;
  std::string block;
  block.reserve(kDigestBlock + 4096);
  while (true) {
    const int rc = sqlite3_step(rows.statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(connection));
    if (!append_row_line(block, rows.statement)) return std::unexpected(kInvalidText);
    // Every line, the last included, ends with a newline. Two rows therefore digest as
    // "[..]\n[..]\n".
    block += '\n';
    ++count;
    if (block.size() >= kDigestBlock) {
      hash.update(block);
      block.clear();
    }
  }
  // Feeds what is left of the last block. For a table with no rows this is empty, so the digest is
  // that of empty input and the count is 0.
  hash.update(block);
  return TableState{std::move(columns), count, hash.hex_digest()};
}

std::expected<void, std::string> compare_table_states(sqlite3* connection, const SqlState& recorded) {
  for (const auto& [name, state] : recorded.tables) {
    // app_maintenance is skipped even when it was recorded.
    if (name == "app_maintenance") continue;
    // Reads over the recorded columns. Any table_state sentence, for example a missing column,
    // returns unchanged.
    const auto now = TRY(table_state(connection, name, state.columns));
    // Any difference fails the comparison as a whole. The sentence does not say whether the
    // columns, count or digest differed.
    if (now != state) return std::unexpected("A tabela " + name + " não foi preservada na cópia de restauração.");
  }
  return {};
}

}  // namespace velno::maintenance
