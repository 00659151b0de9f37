// The strict JSON parser behind json_document.hpp, for requests and stored texts.
#include "json/json_document.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "common/text.hpp"

namespace velno::json {

using detail::JsonNode;

// Appends " at line L column C" when a position is known; with none the message is answered
// unchanged.
std::string located(std::string message, std::optional<TextPosition> at) {
  if (!at) return message;
  return message + " at line " + std::to_string(at->line) + " column " + std::to_string(at->column);
}

// ---- views -----------------------------------------------------------------

bool JsonView::as_bool() const {
  assert(kind() == JsonKind::boolean);
  // The parser stores 1 for true and 0 for false, so any nonzero payload reads as true.
  return node_.payload != 0;
}

std::uint64_t JsonView::as_unsigned() const {
  assert(kind() == JsonKind::unsigned_integer);
  return node_.payload;
}

std::int64_t JsonView::as_negative() const {
  assert(kind() == JsonKind::negative_integer);
  // A negative integer keeps its two's-complement bits in the unsigned payload; bit_cast gives
  // them back unchanged.
  return std::bit_cast<std::int64_t>(node_.payload);
}

double JsonView::as_double() const {
  assert(kind() == JsonKind::floating);
  return std::bit_cast<double>(node_.payload);
}

std::string_view JsonView::as_string() const {
  assert(kind() == JsonKind::string);
  // Strings live in the document's shared pool: payload is the offset and count the length, so the
  // view lasts only as long as the document.
  return std::string_view(document_->strings_).substr(node_.payload, node_.count);
}

std::size_t JsonView::size() const {
  // A byte list answers its own length; an array answers the element count kept in its node.
  if (kind() == JsonKind::bytes) return document_->byte_lists_[node_.payload].size();
  assert(kind() == JsonKind::array);
  return node_.count;
}

JsonView JsonView::element(std::size_t index) const {
  if (kind() == JsonKind::bytes) {
    // A byte list element is presented as the integer it was written as.
    return JsonView(document_, JsonNode{JsonKind::unsigned_integer, 0, document_->byte_lists_[node_.payload][index]},
                    kNoNode);
  }
  assert(kind() == JsonKind::array && index < node_.count);
  return document_->view(document_->elements_[node_.payload + index]);
}

const std::vector<std::uint8_t>& JsonView::bytes() const {
  assert(kind() == JsonKind::bytes);
  return document_->byte_lists_[node_.payload];
}

std::vector<std::uint8_t> JsonView::take_bytes() const {
  assert(kind() == JsonKind::bytes);
  // The list is moved out, so later reads of this view's bytes, size or elements see the
  // moved-from vector.
  return std::move(document_->byte_lists_[node_.payload]);
}

std::string_view JsonView::key(std::size_t index) const {
  assert(kind() == JsonKind::object && index < node_.count);
  const auto& member = document_->members_[node_.payload + index];
  return std::string_view(document_->strings_).substr(member.key_offset, member.key_length);
}

JsonView JsonView::value(std::size_t index) const {
  assert(kind() == JsonKind::object && index < node_.count);
  return document_->view(document_->members_[node_.payload + index].value);
}

std::optional<JsonView> JsonView::find(std::string_view wanted) const {
  if (kind() != JsonKind::object) return std::nullopt;
  // Stored documents keep members as written, repeats included, and are searched from the last
  // member back so that a repeated key answers its last occurrence; request documents hold unique
  // keys in byte order and are searched by halving.
  if (!document_->sorted_) {
    for (std::size_t i = node_.count; i > 0; --i) {
      if (key(i - 1) == wanted) return value(i - 1);
    }
    return std::nullopt;
  }
  std::size_t low = 0, high = node_.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = key(middle).compare(wanted);
    if (order == 0) return value(middle);
    if (order < 0) low = middle + 1; else high = middle;
  }
  return std::nullopt;
}

bool JsonView::repeats_key() const {
  // Only request objects that lost a repeated key are recorded, so a stored document always
  // answers false here.
  const auto& objects = document_->repeating_objects_;
  return kind() == JsonKind::object && std::find(objects.begin(), objects.end(), index_) != objects.end();
}

std::optional<TextPosition> JsonView::start() const {
  // Spans are recorded only in a stored reading, and byte-list elements carry kNoNode, so either
  // case answers no position.
  if (index_ == kNoNode || document_->spans_.empty()) return std::nullopt;
  return document_->position(document_->spans_[index_].first);
}

std::optional<TextPosition> JsonView::end() const {
  if (index_ == kNoNode || document_->spans_.empty()) return std::nullopt;
  // The span's last offset is that of the value's final character, not one past it.
  return document_->position(document_->spans_[index_].last);
}

std::optional<TextPosition> JsonView::key_end(std::size_t index) const {
  assert(kind() == JsonKind::object && index < node_.count);
  if (document_->spans_.empty()) return std::nullopt;
  // key_end is the offset of the key's closing quote.
  return document_->position(document_->members_[node_.payload + index].key_end);
}

std::optional<TextPosition> JsonDocument::trailing() const {
  if (!trailing_) return std::nullopt;
  return position(*trailing_);
}

std::optional<TextPosition> JsonDocument::position(std::uint32_t offset) const {
  if (spans_.empty()) return std::nullopt;
  // Line breaks before the offset give the line; the last of them starts the column count.
  const auto before = std::lower_bound(line_breaks_.begin(), line_breaks_.end(), offset);
  const std::size_t line_start = before == line_breaks_.begin() ? 0 : *std::prev(before) + 1;
  return TextPosition{static_cast<std::size_t>(before - line_breaks_.begin()) + 1, offset - line_start + 1};
}

// ---- parser ----------------------------------------------------------------

class JsonParser {
 public:
  // A request reading is strict: trailing text fails, object keys are sorted and deduplicated,
  // integer arrays become byte lists, and ill-formed UTF-8 fails at once. A stored reading keeps
  // members as written, records spans and line breaks, and notes trailing text instead of failing.
  JsonParser(std::string_view text, JsonReading reading) : text_(text), stored_(reading == JsonReading::stored) {}

  std::expected<JsonDocument, std::string> run() {
    // Offsets, spans and line breaks are 32-bit, so a longer text is refused before any parsing.
    if (text_.size() > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(std::string("arguments too large"));
    }
    document_.sorted_ = !stored_;
    std::uint32_t root = 0;
    if (!parse_value(0, root)) return std::unexpected(std::move(error_));
    skip_blanks();
    if (position_ != text_.size()) {
      if (!stored_) {
        fail("trailing characters", position_);
        return std::unexpected(std::move(error_));
      }
      // The document is still answered; trailing() then gives the position of the first character
      // after the value.
      document_.trailing_ = static_cast<std::uint32_t>(position_);
    }
    if (stored_) {
      // Line breaks are gathered only for stored texts, after the parse, since only position()
      // reads them.
      for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') document_.line_breaks_.push_back(static_cast<std::uint32_t>(i));
      }
    }
    document_.root_ = root;
    return std::move(document_);
  }

 private:
  using Member = JsonDocument::Member;

  // Records the first failure with its position in the reader's form " at line L column C".
  bool fail(std::string_view message, std::size_t at) {
    // The position is worked out by scanning from the start, a cost paid only on failure.
    std::size_t line = 1, line_start = 0;
    const std::size_t end = std::min(at, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') { ++line; line_start = i + 1; }
    }
    const std::size_t column = at >= text_.size() ? text_.size() - line_start : at - line_start + 1;
    error_ = located(std::string(message), TextPosition{line, column});
    return false;
  }

  bool at_end() const { return position_ >= text_.size(); }
  // Callers check at_end() first; peek reads without a bound check.
  char peek() const { return text_[position_]; }

  void skip_blanks() {
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++position_;
    }
  }

  std::uint32_t add_node(JsonNode node) {
    document_.nodes_.push_back(node);
    // In a stored reading spans_ runs parallel to nodes_, one empty span per node, filled in by
    // parse_value once the value's end is known.
    if (stored_) document_.spans_.emplace_back();
    return static_cast<std::uint32_t>(document_.nodes_.size() - 1);
  }

  // Parses the value after any blanks; a stored text keeps where it starts and ends.
  bool parse_value(std::size_t depth, std::uint32_t& out) {
    skip_blanks();
    // The span starts after the blanks, at the value's first character.
    const std::size_t first = position_;
    if (!parse_token(depth, out)) return false;
    if (stored_) {
      document_.spans_[out] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(position_ - 1)};
    }
    return true;
  }

  bool parse_token(std::size_t depth, std::uint32_t& out) {
    // depth counts open containers; parse_object and parse_array receive it already raised and
    // refuse once it passes kMaxJsonDepth.
    if (at_end()) return fail("EOF while parsing a value", position_);
    switch (peek()) {
      case '{': return parse_object(depth + 1, out);
      case '[': return parse_array(depth + 1, out);
      case '"': {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        if (!parse_string(offset, length)) return false;
        // A string node keeps its length in count and its pool offset in payload.
        out = add_node(JsonNode{JsonKind::string, length, offset});
        return true;
      }
      case 't': return parse_literal("true", JsonNode{JsonKind::boolean, 0, 1}, out);
      case 'f': return parse_literal("false", JsonNode{JsonKind::boolean, 0, 0}, out);
      case 'n': return parse_literal("null", JsonNode{JsonKind::null, 0, 0}, out);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          JsonNode number;
          if (!parse_number(number)) return false;
          out = add_node(number);
          return true;
        }
        return fail("expected value", position_);
    }
  }

  bool parse_literal(std::string_view word, JsonNode node, std::uint32_t& out) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      // A literal cut off by the end fails at the text's end, a wrong letter where it differs:
      // "tru" reports EOF, "trux" expected ident at the x.
      if (position_ + i >= text_.size()) return fail("EOF while parsing a value", text_.size());
      if (text_[position_ + i] != word[i]) return fail("expected ident", position_ + i);
    }
    position_ += word.size();
    out = add_node(node);
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool parse_number(JsonNode& out) {
    // The number's form is checked by hand while an integer is accumulated; integers that fit 64
    // bits are kept exactly, every other number is read again from start by from_chars.
    const std::size_t start = position_;
    const bool negative = peek() == '-';
    if (negative) ++position_;
    if (at_end()) return fail("EOF while parsing a value", position_);
    if (!is_digit(peek())) return fail("invalid number", position_);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    // A lone 0 is a number, but "01" is refused at its second digit.
    if (peek() == '0') {
      ++position_;
      if (!at_end() && is_digit(peek())) return fail("invalid number", position_);
    } else {
      while (!at_end() && is_digit(peek())) {
        const auto digit = static_cast<std::uint64_t>(peek() - '0');
        // magnitude*10+digit stays within 64 bits exactly when magnitude <= (max-digit)/10; past
        // that the flag sticks, digits are still consumed, and the number is read as a double, so
        // 18446744073709551616 becomes floating.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
        ++position_;
      }
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++position_;
      if (at_end()) return fail("EOF while parsing a value", position_);
      if (!is_digit(peek())) return fail("invalid number", position_);
      while (!at_end() && is_digit(peek())) ++position_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++position_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++position_;
      if (at_end()) return fail("EOF while parsing a value", position_);
      if (!is_digit(peek())) return fail("invalid number", position_);
      while (!at_end() && is_digit(peek())) ++position_;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        out = JsonNode{JsonKind::unsigned_integer, 0, magnitude};
        return true;
      }
      // -0 and integers below -2^63 are read as floating point, as the JSON reader does.
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (magnitude != 0 && magnitude <= kMinMagnitude) {
        // For magnitude 5 this gives the bits of -5; for 2^63 it gives INT64_MIN, the one
        // magnitude with no positive counterpart.
        const auto value = static_cast<std::int64_t>(~magnitude + 1);  // two's complement of magnitude
        out = JsonNode{JsonKind::negative_integer, 0, std::bit_cast<std::uint64_t>(value)};
        return true;
      }
    }
    return parse_floating(start, out);
  }

  // Reads text_[start, position_) as a double; a value too large for one is refused,
  // one too small for one becomes zero.
  bool parse_floating(std::size_t start, JsonNode& out) {
    const char* first = text_.data() + start;
    const char* last = text_.data() + position_;
    double value = 0;
    // from_chars must consume exactly the validated range; its out-of-range result is split into
    // overflow and underflow by decimal_magnitude.
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
      // "1e400" has magnitude 401 and is refused; "1e-400" has magnitude -399 and becomes a zero
      // keeping the sign of the text.
      if (decimal_magnitude(first, last) > 0) return fail("number out of range", start);
      value = *first == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc{} || result.ptr != last) {
      return fail("invalid number", start);
    }
    out = JsonNode{JsonKind::floating, 0, std::bit_cast<std::uint64_t>(value)};
    return true;
  }

  // Position of the first significant digit relative to the decimal point, exponent included:
  // positive for numbers of magnitude >= 1. Only called for numbers outside double's range.
  static long long decimal_magnitude(const char* first, const char* last) {
    // For "0.000123e5" the integer digit is a leading zero and adds nothing, three fraction zeros
    // give -3, and the exponent 5 gives 2, matching 12.3 with two digits before the point.
    const char* p = first;
    if (*p == '-') ++p;
    long long position = 0;
    bool seen_significant = false, after_point = false;
    long long leading_fraction_zeros = 0;
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') { after_point = true; continue; }
      if (!after_point) {
        if (*p != '0' || seen_significant) { seen_significant = true; ++position; }
      } else if (!seen_significant) {
        if (*p == '0') ++leading_fraction_zeros; else seen_significant = true;
      }
    }
    // position is still 0 only when every integer digit was a zero; the leading fraction zeros
    // then push the first significant digit below the point.
    if (position == 0) position = -leading_fraction_zeros;
    long long exponent = 0;
    if (p < last) {
      ++p;
      bool negative_exponent = false;
      if (*p == '+' || *p == '-') { negative_exponent = *p == '-'; ++p; }
      // The exponent is capped at 1e9 so that a long run of digits cannot overflow long long.
      for (; p < last; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
      if (negative_exponent) exponent = -exponent;
    }
    return position + exponent;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Exactly four hex digits of either case are read; a missing or bad one fails at that character.
  bool read_hex4(std::uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string", position_);
      const int digit = hex_value(peek());
      if (digit < 0) return fail("invalid escape", position_);
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++position_;
    }
    return true;
  }

  // Length of the well-formed UTF-8 sequence at position_, or 0 when it is not one.
  std::size_t utf8_sequence_length() const {
    // The lead byte fixes the length and the first continuation byte's range, as in Unicode's
    // table of well-formed UTF-8: C0, C1 and F5 onward are never leads, E0 and F0 exclude overlong
    // forms, and F4 stops at U+10FFFF; ED A0 80 is refused because A0 is above 9F.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[position_ + i]); };
    const std::size_t available = text_.size() - position_;
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    // A sequence cut off by the end of the text counts as ill-formed.
    if (available < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
  }

  // Reads a string starting at the opening quote into the document's text pool. Ill-formed
  // UTF-8 is refused where it stands in a request and at the closing quote in a stored text,
  // as each reader has always named it.
  bool parse_string(std::uint64_t& offset, std::uint32_t& length) {
    auto& out = document_.strings_;
    // Keys and values share one pool; the decoded text is appended and the offset taken before the
    // opening quote is passed.
    offset = out.size();
    ++position_;  // opening quote
    bool ill_formed = false;
    for (;;) {
      // Copy the plain run in one go.
      const std::size_t run_start = position_;
      // Runs of plain ASCII stop at a quote, a backslash, a control byte or any byte from 0x80 up.
      while (!at_end()) {
        const auto c = static_cast<unsigned char>(peek());
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++position_;
      }
      out.append(text_.data() + run_start, position_ - run_start);
      if (at_end()) return fail("EOF while parsing a string", position_);
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        // A stored string with ill-formed bytes fails at its closing quote; if the text ends
        // first, the EOF failure is the one reported.
        if (ill_formed) return fail("invalid unicode code point", position_);
        ++position_;
        break;
      }
      // Raw control characters, tab and newline included, must be written as escapes.
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", position_);
      if (c >= 0x80) {
        std::size_t sequence = utf8_sequence_length();
        if (sequence == 0 && !stored_) return fail("invalid unicode code point", position_);
        if (sequence == 0) {
          ill_formed = true;
          // In a stored text each bad byte is copied as it stands, one at a time.
          sequence = 1;
        }
        out.append(text_.data() + position_, sequence);
        position_ += sequence;
        continue;
      }
      ++position_;  // backslash
      if (at_end()) return fail("EOF while parsing a string", position_);
      const char escape = peek();
      ++position_;
      switch (escape) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t code = 0;
          if (!read_hex4(code)) return false;
          // An escape from DC00 to DFFF standing first is refused with the message shown.
          if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape", position_);
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (position_ + 1 >= text_.size() || text_[position_] != '\\' || text_[position_ + 1] != 'u') {
              return fail("unexpected end of hex escape", position_);
            }
            position_ += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", position_);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(document_.strings_, static_cast<char32_t>(code));
          break;
        }
        default:
          // The failure points at the escape letter, one character back.
          return fail("invalid escape", position_ - 1);
      }
    }
    const std::size_t size = out.size() - offset;
    // The decoded length must fit the node's 32-bit count.
    if (size > std::numeric_limits<std::uint32_t>::max()) return fail("string too long", position_);
    length = static_cast<std::uint32_t>(size);
    return true;
  }

  // Fast path for the common element of a byte list: 1 to 3 digits, at most 255, followed by
  // a delimiter. Leaves position_ untouched and answers false for anything else.
  bool try_small_byte(std::uint8_t& out) {
    std::size_t p = position_;
    unsigned value = 0;
    std::size_t digits = 0;
    // Up to four digits are read, so that a fourth one shows the number is too large: "1000"
    // answers false.
    while (p < text_.size() && is_digit(text_[p]) && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text_[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    // "007" is left to the general reader, which refuses it at its second digit; a lone "0" is
    // taken.
    if (digits > 1 && text_[position_] == '0') return false;  // leading zero: let the full parser refuse it
    if (p < text_.size()) {
      const char next = text_[p];
      // Unlike scan_byte_run, blanks also end an element here, so "5 ," is still read as a byte;
      // at the end of the text the byte is taken and the array loop then reports EOF.
      if (next != ',' && next != ']' && next != ' ' && next != '\n' && next != '\r' && next != '\t') return false;
    }
    out = static_cast<std::uint8_t>(value);
    position_ = p;
    return true;
  }

  // closed: the list ended at ']'; stopped: position_ is at an element the general loop must read;
  // trailing_comma: a ',' was followed by ']'.
  enum class ByteRun { closed, stopped, trailing_comma };

  // A long byte list (a photo is millions of elements) is sized once from the text ahead: the
  // elements up to the next ']' are counted by their commas, so the list neither grows by
  // copies nor is copied again to shrink. Below this many elements growing costs nothing.
  static constexpr std::size_t kByteListSizedAt = std::size_t{1} << 16;

  void size_byte_list(std::vector<std::uint8_t>& bytes, const char* from) const {
    const char* const end = text_.data() + text_.size();
    // p sits on the delimiter after the element just pushed, so the commas before the next ']'
    // count exactly the elements still to come.
    const char* close = static_cast<const char*>(std::memchr(from, ']', static_cast<std::size_t>(end - from)));
    if (close == nullptr) close = end;
    // Only capacity is reserved: if a later element turns the list into a general array, the
    // reservation is freed by the swap there.
    bytes.reserve(bytes.size() + static_cast<std::size_t>(std::count(from, close, ',')));
  }

  // The hot loop of a byte list: consumes elements written as "d", "dd" or "ddd" (at most 255)
  // each followed directly by "," or "]". Stops, with position_ at the start of an element,
  // at anything else, which the general loop then reads.
  ByteRun scan_byte_run(std::vector<std::uint8_t>& bytes) {
    const char* p = text_.data() + position_;
    const char* const end = text_.data() + text_.size();
    // Subtracting '0' as unsigned makes one comparison reject both sides of the digit range.
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9; };
    for (;;) {
      const char* const start = p;
      if (p == end || !digit(*p)) break;
      unsigned value = static_cast<unsigned>(*p++ - '0');
      if (p != end && digit(*p)) {
        // "0" followed by another digit is a leading zero.
        if (value == 0) {  // a leading zero: the general reader refuses it
          p = start;
          break;
        }
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (p != end && digit(*p)) {
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
          // A fourth digit leaves the element to the general reader, which reads it as an integer
          // and turns the list into an array.
          if (p != end && digit(*p)) { p = start; break; }
        }
      }
      // A value above 255, the end of the text or any other delimiter sends the element, from its
      // first digit, to the general loop: "256," stops the run there.
      if (value > 255 || p == end || (*p != ',' && *p != ']')) {
        p = start;
        break;
      }
      bytes.push_back(static_cast<std::uint8_t>(value));
      // The list is sized once, when it reaches kByteListSizedAt elements.
      if (bytes.size() == kByteListSizedAt) size_byte_list(bytes, p);
      if (*p++ == ']') {
        position_ = static_cast<std::size_t>(p - text_.data());
        return ByteRun::closed;
      }
      while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
      // After a comma the blanks are skipped; a ']' there is a trailing comma, reported at the
      // ']'.
      if (p != end && *p == ']') {
        position_ = static_cast<std::size_t>(p - text_.data());
        return ByteRun::trailing_comma;
      }
    }
    position_ = static_cast<std::size_t>(p - text_.data());
    return ByteRun::stopped;
  }

  bool parse_array(std::size_t depth, std::uint32_t& out) {
    if (depth > kMaxJsonDepth) return fail("recursion limit exceeded", position_);
    ++position_;  // [
    // The array stays a byte list while every element is an integer 0..255.
    std::vector<std::uint8_t> bytes;
    // Request arrays start as byte lists; stored arrays never do.
    bool as_bytes = !stored_;
    const std::size_t first_element = scratch_elements_.size();
    skip_blanks();
    if (!at_end() && peek() == ']') {
      ++position_;
      // An empty request array becomes an empty byte list of kind bytes, while a stored one is an
      // array of count 0.
      if (stored_) {
        out = add_node(JsonNode{JsonKind::array, 0, document_.elements_.size()});
        return true;
      }
      out = finish_byte_list(std::move(bytes));
      return true;
    }
    for (;;) {
      skip_blanks();
      if (as_bytes) {
        const ByteRun run = scan_byte_run(bytes);
        if (run == ByteRun::closed) {
          out = finish_byte_list(std::move(bytes));
          return true;
        }
        if (run == ByteRun::trailing_comma) return fail("trailing comma", position_);
      }
      std::uint8_t byte = 0;
      // Reached when the run stopped on a byte with blanks before its delimiter, or when the list
      // is no longer bytes.
      if (as_bytes && !at_end() && try_small_byte(byte)) {
        bytes.push_back(byte);
      } else {
        std::uint32_t element = 0;
        if (!parse_value(depth, element)) return false;
        // On the first element that is not a small byte, the bytes read so far become
        // unsigned_integer nodes ahead of it in element order; their node indices come after the
        // element's, which only elements_ order hides. [1,2,"x"] thus becomes an array of three
        // elements.
        if (as_bytes) {
          as_bytes = false;
          for (const std::uint8_t earlier : bytes) {
            scratch_elements_.push_back(add_node(JsonNode{JsonKind::unsigned_integer, 0, earlier}));
          }
          // Swapping with an empty vector gives back the byte list's memory, which clear() would
          // keep.
          std::vector<std::uint8_t>().swap(bytes);
        }
        scratch_elements_.push_back(element);
      }
      skip_blanks();
      if (at_end()) return fail("EOF while parsing a list", position_);
      if (peek() == ',') {
        ++position_;
        skip_blanks();
        // After a comma, blanks and then ']' are a trailing comma.
        if (!at_end() && peek() == ']') return fail("trailing comma", position_);
        continue;
      }
      if (peek() == ']') {
        ++position_;
        break;
      }
      return fail("expected `,` or `]`", position_);
    }
    if (as_bytes) {
      out = finish_byte_list(std::move(bytes));
      return true;
    }
    // scratch_elements_ is shared by all nesting levels: each array uses the tail from
    // first_element, and nested arrays cut it back before returning, so the tail is this array's
    // alone. It is then copied in one block so that payload+index addresses each element.
    auto& elements = document_.elements_;
    const std::uint64_t offset = elements.size();
    const std::size_t count = scratch_elements_.size() - first_element;
    elements.insert(elements.end(), scratch_elements_.begin() + static_cast<std::ptrdiff_t>(first_element),
                    scratch_elements_.end());
    scratch_elements_.resize(first_element);
    out = add_node(JsonNode{JsonKind::array, static_cast<std::uint32_t>(count), offset});
    return true;
  }

  std::uint32_t finish_byte_list(std::vector<std::uint8_t> bytes) {
    // The growth in push_back or the up-front reservation may leave spare capacity, which is given
    // back before the list is kept.
    bytes.shrink_to_fit();
    document_.byte_lists_.push_back(std::move(bytes));
    return add_node(JsonNode{JsonKind::bytes, 0, document_.byte_lists_.size() - 1});
  }

  std::string_view pooled(std::uint64_t offset, std::uint32_t length) const {
    return std::string_view(document_.strings_).substr(offset, length);
  }

  bool parse_object(std::size_t depth, std::uint32_t& out) {
    if (depth > kMaxJsonDepth) return fail("recursion limit exceeded", position_);
    ++position_;  // {
    const std::size_t first_member = scratch_members_.size();
    skip_blanks();
    if (!at_end() && peek() == '}') {
      ++position_;
    } else {
      for (;;) {
        skip_blanks();
        if (at_end()) return fail("EOF while parsing an object", position_);
        if (peek() != '"') {
          // A '}' where a key should be follows a comma, hence "trailing comma".
          if (peek() == '}') return fail("trailing comma", position_);
          return fail("key must be a string", position_);
        }
        Member member{};
        if (!parse_string(member.key_offset, member.key_length)) return false;
        // key_end keeps the offset of the key's closing quote for key_end().
        member.key_end = static_cast<std::uint32_t>(position_ - 1);
        skip_blanks();
        if (at_end()) return fail("EOF while parsing an object", position_);
        if (peek() != ':') return fail("expected `:`", position_);
        ++position_;
        if (!parse_value(depth, member.value)) return false;
        scratch_members_.push_back(member);
        skip_blanks();
        if (at_end()) return fail("EOF while parsing an object", position_);
        if (peek() == ',') {
          ++position_;
          continue;
        }
        if (peek() == '}') {
          ++position_;
          break;
        }
        return fail("expected `,` or `}`", position_);
      }
    }
    const auto begin = scratch_members_.begin() + static_cast<std::ptrdiff_t>(first_member);
    if (stored_) {  // as written, repeated keys included
      const std::uint64_t offset = document_.members_.size();
      document_.members_.insert(document_.members_.end(), begin, scratch_members_.end());
      const auto count = static_cast<std::uint32_t>(document_.members_.size() - offset);
      scratch_members_.resize(first_member);
      out = add_node(JsonNode{JsonKind::object, count, offset});
      return true;
    }
    // Ascending byte order of keys; of a repeated key only the last occurrence stays.
    std::stable_sort(begin, scratch_members_.end(), [&](const Member& a, const Member& b) {
      return pooled(a.key_offset, a.key_length) < pooled(b.key_offset, b.key_length);
    });
    auto& members = document_.members_;
    const std::uint64_t offset = members.size();
    bool repeats_key = false;
    for (auto it = begin; it != scratch_members_.end(); ++it) {
      const auto next = it + 1;
      if (next != scratch_members_.end() &&
          pooled(next->key_offset, next->key_length) == pooled(it->key_offset, it->key_length)) {
        repeats_key = true;
        continue;  // a later occurrence of the same key follows
      }
      members.push_back(*it);
    }
    scratch_members_.resize(first_member);
    out = add_node(JsonNode{JsonKind::object, static_cast<std::uint32_t>(members.size() - offset), offset});
    // Only request objects that dropped a key are recorded, for repeats_key().
    if (repeats_key) document_.repeating_objects_.push_back(out);
    return true;
  }

  // A view of the caller's text, which must stay alive only while run() parses.
  std::string_view text_;
  bool stored_;
  // The byte offset of the next character to read.
  std::size_t position_ = 0;
  // Built up while parsing and moved out by run(), so each parser runs once.
  JsonDocument document_;
  std::vector<std::uint32_t> scratch_elements_;
  std::vector<Member> scratch_members_;
  // Set by fail() and moved into the unexpected result.
  std::string error_;
};

std::expected<JsonDocument, std::string> parse_json(std::string_view text, JsonReading reading) {
  // A fresh parser for each call, so no scratch state carries from one text to the next.
  return JsonParser(text, reading).run();
}

}  // namespace velno::json
