// The schema description (see schema_description.hpp).
#include "maintenance/schema_description.hpp"

#include <unicode/uchar.h>

#include "common/text.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"

namespace velno::maintenance {

namespace {

// One code point of valid UTF-8 at `at`; `length` receives its byte count.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
  // Expects valid UTF-8, which describe_schema checks before tokenizing.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return length = 1, lead;
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The lead byte's payload mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. Example: C3 A9 gives
  // (0x03 << 6) | 0x29 = 0xE9 ("é").
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_word(char32_t c) {
  // The ASCII range is decided without ICU. Above it, alphabetic characters and the digit,
  // letter-number and other-number categories count as word characters.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  const auto point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(point);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

std::vector<std::string> sql_tokens(std::string_view sql) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < sql.size()) {
    std::size_t length = 0;
    const char32_t c = decode(sql, at, length);
    if (is_white_space(c)) {
      at += length;
    } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
      // Brackets close with "]" and take no doubling. Every other quote closes with itself.
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t end = at + 1;
      while (true) {
        end = sql.find(close, end);
        // An unterminated quote runs to the end of the text as a single token.
        if (end == std::string_view::npos) {
          end = sql.size();
          break;
        }
        // A doubled quote continues the token, so 'it''s' stays one token.
        if (c != '[' && end + 1 < sql.size() && sql[end + 1] == close) {
          end += 2;  // a doubled quote belongs to the token
          continue;
        }
        ++end;
        break;
      }
      // Quoted tokens are kept byte for byte and never lower-cased, so "Foo" and "foo" remain
      // different tokens.
      tokens.emplace_back(sql.substr(at, end - at));
      at = end;
    } else if (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') {
      const std::size_t end = sql.find('\n', at);
      // Stops at the newline, which the next pass skips as whitespace. A comment with no newline
      // drops the rest of the text.
      at = end == std::string_view::npos ? sql.size() : end;
    } else if (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*') {
      const std::size_t end = sql.find("*/", at + 2);
      at = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (is_word(c)) {
      std::string word;
      while (at < sql.size()) {
        const char32_t w = decode(sql, at, length);
        if (!is_word(w)) break;
        for (std::size_t i = 0; i < length; ++i) {
          char byte = sql[at + i];
          // Only ASCII bytes change case; the bytes of multibyte characters lie outside A–Z and
          // are copied unchanged. Example: "SELECT" becomes "select".
          if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
          word += byte;
        }
        at += length;
      }
      tokens.push_back(std::move(word));
    } else {
      // Any other character, such as "(" or ",", becomes a token of one code point.
      tokens.emplace_back(sql.substr(at, length));
      at += length;
    }
  }
  return tokens;
}

std::expected<SchemaDescription, std::string> describe_schema(sqlite3* connection) {
  StatementHandle rows;
  if (sqlite3_prepare_v2(connection, "SELECT type,name,tbl_name,sql FROM sqlite_schema", -1, &rows.statement,
                         nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  // Anything that is not text, or text that is not valid UTF-8, yields nullopt, which the row
  // check below turns into an error.
  const auto text_at = [&](int column) -> std::optional<std::string> {
    if (sqlite3_column_type(rows.statement, column) != SQLITE_TEXT) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(rows.statement, column));
    std::string text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(rows.statement, column)));
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
  };
  SchemaDescription description;
  while (true) {
    const int rc = sqlite3_step(rows.statement);
    if (rc == SQLITE_DONE) return description;
    if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(connection));
    auto type = text_at(0), name = text_at(1), table = text_at(2);
    // NULL is accepted only in the sql column, for the indexes SQLite makes itself; their entry
    // holds no token list.
    const bool sql_null = sqlite3_column_type(rows.statement, 3) == SQLITE_NULL;
    auto sql = sql_null ? std::nullopt : text_at(3);
    if (!type || !name || !table || (!sql_null && !sql)) {
      return std::unexpected(sqlite_copy_error("sqlite_schema holds a value of an unexpected type"));
    }
    std::optional<std::vector<std::string>> tokens;
    if (sql) tokens = sql_tokens(*sql);
    // A key that repeats keeps the last row read.
    description.insert_or_assign(SchemaKey{std::move(*type), std::move(*name), std::move(*table)}, std::move(tokens));
  }
}

}  // namespace velno::maintenance
