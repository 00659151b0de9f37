// A small checking JSON reader that keeps member order, duplicate keys and positions, which
// the stored-text rules need and nlohmann's parser does not report.
#include "personalization/json_node.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "bridge/reader_messages.hpp"
#include "common/text.hpp"

namespace velno::personalization {

namespace {

// A recursive descent over text_ in one pass. offset_ and position_ move together, and only
// through advance().
class TextParser {
 public:
  explicit TextParser(std::string_view text) : text_(text) {}

  std::expected<ParsedText, ReadFailure> run() {
    skip_blanks();
    ParsedText parsed;
    // A parse error returns at once with the position where reading stopped.
    if (auto ok = parse_value(parsed.value, 0); !ok) return std::unexpected(ok.error());
    skip_blanks();
    // Text after the value is not refused here. The position of its first character is kept in
    // trailing for the caller to judge.
    if (offset_ < text_.size()) {
      advance();
      parsed.trailing = position_;
    }
    return parsed;
  }

 private:
  using Step = std::expected<void, ReadFailure>;

  // Records the position after the last character consumed.
  Step fail(std::string message) { return std::unexpected(ReadFailure{std::move(message), position_}); }

  bool at_end() const { return offset_ >= text_.size(); }
  char peek() const { return text_[offset_]; }

  // Columns count bytes, not characters. A newline moves to the next line at column 0, so the
  // first byte of a line sits at column 1.
  char advance() {
    const char c = text_[offset_++];
    if (c == '\n') {
      ++position_.line;
      position_.column = 0;
    } else {
      ++position_.column;
    }
    return c;
  }

  // The four JSON blank characters only.
  void skip_blanks() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  Step parse_value(JsonNode& node, std::size_t depth) {
    if (at_end()) return fail("EOF while parsing a value");
    const char c = peek();
    // The first character is consumed before start is taken, so start points at that character.
    // end points at the value's last character.
    advance();
    node.start = position_;
    Step result;
    switch (c) {
      case 'n': result = literal("ull", node, JsonNode::Kind::null, false); break;
      case 't': result = literal("rue", node, JsonNode::Kind::boolean, true); break;
      case 'f': result = literal("alse", node, JsonNode::Kind::boolean, false); break;
      case '"':
        node.kind = JsonNode::Kind::string;
        result = parse_string_body(node.text);
        break;
      // The top value has depth 0 and each container's items are one deeper. Opening a container
      // fails once depth + 1 reaches kMaxJsonDepth.
      case '[': result = nested(depth) ? parse_array(node, depth + 1) : fail("recursion limit exceeded"); break;
      case '{': result = nested(depth) ? parse_object(node, depth + 1) : fail("recursion limit exceeded"); break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          result = parse_number(c, node);
        } else {
          result = fail("expected value");
        }
    }
    node.end = position_;
    return result;
  }

  static bool nested(std::size_t depth) { return depth + 1 < kMaxJsonDepth; }

  // The first letter is already consumed. "nul" at the end gives the EOF message and "nulx" gives
  // "expected ident".
  Step literal(std::string_view rest, JsonNode& node, JsonNode::Kind kind, bool value) {
    for (char expected : rest) {
      if (at_end()) return fail("EOF while parsing a value");
      if (advance() != expected) return fail("expected ident");
    }
    node.kind = kind;
    node.boolean = value;
    return {};
  }

  Step parse_number(char first, JsonNode& node) {
    // The first character is already consumed, so the literal starts one byte back.
    const std::size_t begin = offset_ - 1;
    bool is_integer = true;
    auto digits = [&] {
      std::size_t count = 0;
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        advance();
        ++count;
      }
      return count;
    };
    if (first == '-') {
      // A minus must be followed by a digit: "-" and "-a" are refused.
      if (at_end() || !(peek() >= '0' && peek() <= '9')) return fail("invalid number");
      first = advance();
    }
    if (first != '0') digits();
    else if (!at_end() && peek() >= '0' && peek() <= '9') return fail("invalid number");
    if (!at_end() && peek() == '.') {
      advance();
      is_integer = false;
      // At least one digit must follow a point or an exponent: "1." and "1e" are refused.
      if (digits() == 0) return fail("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      advance();
      is_integer = false;
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (digits() == 0) return fail("invalid number");
    }
    const std::string_view literal_text = text_.substr(begin, offset_ - begin);
    const bool negative = literal_text.front() == '-';
    // Negative integers read as int64. Others read as uint64, and values above INT64_MAX are kept
    // as big_unsigned: 9223372036854775808 is big_unsigned, and 18446744073709551616 overflows and
    // falls through to floating. "-0" reads as floating so its sign survives.
    if (is_integer && literal_text != "-0") {
      if (negative) {
        std::int64_t value = 0;
        if (std::from_chars(literal_text.data(), literal_text.data() + literal_text.size(), value).ec == std::errc()) {
          node.kind = JsonNode::Kind::integer;
          node.integer = value;
          return {};
        }
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(literal_text.data(), literal_text.data() + literal_text.size(), value).ec == std::errc()) {
          if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            node.kind = JsonNode::Kind::integer;
            node.integer = static_cast<std::int64_t>(value);
          } else {
            node.kind = JsonNode::Kind::big_unsigned;
            node.big_unsigned = value;
          }
          return {};
        }
      }
    }
    // Fractions, exponents, -0 and integers beyond 64 bits are read as floating numbers.
    double value = 0;
    const auto parsed = std::from_chars(literal_text.data(), literal_text.data() + literal_text.size(), value);
    // On out-of-range, from_chars leaves value unchanged, so strtod is used to tell the cases
    // apart: 1e-400 reads as zero and 1e400 is refused.
    if (parsed.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; only a magnitude beyond the double range is refused.
      value = std::strtod(std::string(literal_text).c_str(), nullptr);
      if (std::isinf(value)) return fail("number out of range");
    }
    node.kind = JsonNode::Kind::floating;
    node.floating = value;
    return {};
  }

  Step parse_hex4(std::uint32_t& value) {
    // Both letter cases are taken: "00e9" and "00E9" both give 0xE9.
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = advance();
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return fail("invalid escape");
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return {};
  }

  // Reads after the opening quotation mark up to and including the closing one.
  Step parse_string_body(std::string& out) {
    while (true) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = advance();
      if (c == '"') {
        // Raw bytes are copied as they are, so the check runs once on the whole decoded string at
        // the closing quote.
        if (!is_valid_utf8(out)) return fail("invalid unicode code point");
        return {};
      }
      // A raw byte below 0x20 is refused, while 0x7F passes.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_end()) return fail("EOF while parsing a string");
      switch (advance()) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (auto ok = parse_hex4(cp); !ok) return ok;
          // A low surrogate without a high one before it is refused.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (offset_ + 1 >= text_.size() || peek() != '\\' || text_[offset_ + 1] != 'u') {
              return fail("unexpected end of hex escape");
            }
            advance();
            advance();
            std::uint32_t low = 0;
            if (auto ok = parse_hex4(low); !ok) return ok;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return fail("invalid escape");
      }
    }
  }

  Step parse_array(JsonNode& node, std::size_t depth) {
    node.kind = JsonNode::Kind::array;
    skip_blanks();
    // Blanks are allowed inside "[ ]". After a comma a value is required, so "[1,]" fails with
    // "expected value".
    if (!at_end() && peek() == ']') {
      advance();
      return {};
    }
    while (true) {
      skip_blanks();
      JsonNode item;
      if (auto ok = parse_value(item, depth); !ok) return ok;
      node.items.push_back(std::move(item));
      skip_blanks();
      if (at_end()) return fail("EOF while parsing a list");
      const char c = advance();
      if (c == ']') return {};
      if (c != ',') return fail("expected `,` or `]`");
    }
  }

  Step parse_object(JsonNode& node, std::size_t depth) {
    node.kind = JsonNode::Kind::object;
    skip_blanks();
    // Members are kept in text order, and duplicate keys are all kept for the caller to judge.
    if (!at_end() && peek() == '}') {
      advance();
      return {};
    }
    while (true) {
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      if (advance() != '"') return fail("key must be a string");
      JsonMember member;
      if (auto ok = parse_string_body(member.key); !ok) return ok;
      // The position just after the key's closing quote.
      member.key_end = position_;
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      if (advance() != ':') return fail("expected `:`");
      skip_blanks();
      if (auto ok = parse_value(member.value, depth); !ok) return ok;
      node.members.push_back(std::move(member));
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      const char c = advance();
      if (c == '}') return {};
      if (c != ',') return fail("expected `,` or `}`");
    }
  }

  // A view only: the caller's text must outlive the parser, which parse_json_text ensures by
  // finishing within the call.
  std::string_view text_;
  std::size_t offset_ = 0;
  TextPosition position_{1, 0};
};

}  // namespace

std::expected<ParsedText, ReadFailure> parse_json_text(std::string_view text) { return TextParser(text).run(); }

// Wording for the found value in reading messages, for example "integer `5`", "sequence" or "map".
std::string describe_found(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::null: return "null";
    case JsonNode::Kind::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonNode::Kind::integer: return "integer `" + std::to_string(node.integer) + "`";
    case JsonNode::Kind::big_unsigned: return "integer `" + std::to_string(node.big_unsigned) + "`";
    case JsonNode::Kind::floating: return "floating point `" + bridge::format_floating(node.floating) + "`";
    case JsonNode::Kind::string: return "string " + bridge::quote_for_message(node.text);
    case JsonNode::Kind::array: return "sequence";
    case JsonNode::Kind::object: return "map";
  }
  // Reached only for a kind value outside the enumerators.
  return "null";
}

}  // namespace velno::personalization
