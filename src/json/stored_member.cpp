/*
 * Finds members of a stored JSON object by scanning its text instead of parsing it. A Scanner
 * cursor passes whitespace, strings, numbers and literals, checking each strictly, and passes
 * objects and arrays by their brackets and strings alone. find_stored_member follows a key path
 * down nested objects and returns the raw text of the first matching member; find_stored_members
 * fills several root keys in one pass. Any step the scanner refuses ends the search with the
 * member left unsure, for the caller to ask SQLite. plain_sql_json and quotes_alone decide whether
 * a text is already in the form SQLite would write.
 */
#include "json/stored_member.hpp"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velno::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A strict JSON scanner over one text; every step returns false on anything it does not accept.
class Scanner {
 public:
  // The cursor runs over [at_, end_); every view handed out points into `text`, which must outlive
  // them.
  explicit Scanner(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  const char* at() const { return at_; }

  // Returns false when the text ends, so each caller that reads *at_ afterwards relies on that
  // check.
  bool space() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    return at_ < end_;
  }

  // Only whitespace is consumed when the next character is not `c`.
  bool take(char c) {
    if (!space() || *at_ != c) return false;
    ++at_;
    return true;
  }

  // This is like take but leaves `c` unconsumed.
  bool next_is(char c) { return space() && *at_ == c; }

  // A string at the cursor; `escaped` tells whether it holds an escape.
  bool string(bool& escaped) {
    if (!take('"')) return false;
    escaped = false;
    for (;;) {
      skip_plain();
      if (at_ >= end_) return false;
      if (*at_ == '"') {
        ++at_;
        return true;
      }
      if (*at_ != '\\' || ++at_ >= end_) return false;  // a control character, or a cut escape
      escaped = true;
      if (*at_ == 'u') {
        if (end_ - at_ < 5 || !is_hex(at_[1]) || !is_hex(at_[2]) || !is_hex(at_[3]) || !is_hex(at_[4])) return false;
        at_ += 5;
      } else if (std::strchr("\"\\/bfnrt", *at_) != nullptr) {
        ++at_;
      } else {
        return false;
      }
    }
  }

  // Past the bytes a string holds as they are: up to a quote, a backslash or a control character.
  void skip_plain() {
#ifdef __SSE2__
    // Sixteen bytes are tested at once. The lowest set bit of the mask is the first stop byte, so
    // mask 0b100 moves the cursor 2 bytes. Fewer than 16 remaining bytes fall to the byte-by-byte
    // loop below.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - at_ >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_));
      // A control character is one whose unsigned minimum with 0x20 is not 0x20.
      const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                        _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, space), space),
                                                      _mm_set1_epi8(static_cast<char>(0xff))));
      const int mask = _mm_movemask_epi8(stop);
      if (mask != 0) {
        at_ += __builtin_ctz(static_cast<unsigned>(mask));
        return;
      }
      at_ += 16;
    }
#endif
    while (at_ < end_ && static_cast<unsigned char>(*at_) >= 0x20 && *at_ != '"' && *at_ != '\\') ++at_;
  }

  // The first byte chooses the grammar; the literals are tried in turn, and any other byte fails
  // without moving the cursor.
  bool value() {
    if (!space()) return false;
    const char c = *at_;
    if (c == '"') {
      bool escaped;
      return string(escaped);
    }
    if (c == '{' || c == '[') return nested();
    if (c == '-' || is_digit(c)) return number();
    return literal("null") || literal("true") || literal("false");
  }

  // Past an object or array at the cursor, following its brackets and strings alone: the
  // stored texts are valid JSON (the schema checks them), so what lies between needs no reading.
  bool nested() {
    // Depth counts every opening and closing bracket without pairing their kinds. The bracket at
    // the cursor raises it to 1, and the value ends at the close that brings it back to 0. Strings
    // go through string(), so brackets inside them are never counted.
    int depth = 0;
    for (;;) {
      while (at_ < end_ && *at_ != '"' && *at_ != '{' && *at_ != '}' && *at_ != '[' && *at_ != ']') ++at_;
      if (at_ >= end_) return false;
      if (*at_ == '"') {
        bool escaped;
        if (!string(escaped)) return false;
        continue;
      }
      if (*at_ == '{' || *at_ == '[') {
        ++depth;
      } else if (--depth == 0) {
        ++at_;
        return true;
      }
      ++at_;
    }
  }


 private:
  bool digits() {
    const char* start = at_;
    while (at_ < end_ && is_digit(*at_)) ++at_;
    // True only when at least one digit was consumed.
    return at_ > start;
  }

  // This follows the strict grammar: an optional minus, a lone 0 or digits, an optional fraction
  // with digits, and an optional signed exponent with digits. For "012", only "0" is taken and the
  // cursor stops on '1', where the caller's following take(',') or take('}') fails.
  bool number() {
    if (*at_ == '-') ++at_;
    if (at_ < end_ && *at_ == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ < end_ && *at_ == '.' && (++at_, !digits())) return false;
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  bool literal(std::string_view word) {
    // The length check comes first, so a text ending in "nul" fails instead of reading past end_.
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  const char* at_;
  const char* end_;
};

bool plain_integer(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const auto digits = text.size() - at;
  // At most 18 digits, so any accepted value fits a signed 64-bit integer of either sign (the
  // largest is 999…9, below 9.22e18). "007" is refused below, and an empty text or a lone "-" is
  // refused here.
  if (digits == 0 || digits > 18) return false;
  if (text[at] == '0') return digits == 1 && at == 0;  // "0" alone; "-0" is SQLite's to write
  for (; at < text.size(); ++at) {
    if (!is_digit(text[at])) return false;
  }
  return true;
}

}  // namespace

// For each key the cursor must be on an object. A matching name breaks the inner loop, leaving the
// cursor before that member's value, where the next key or the final value is read. Any refusal
// returns the default, unsure member. For example, path {"a","b"} over {"a":{"b":1}} is found as
// "1".
StoredMember find_stored_member(std::string_view text, std::initializer_list<std::string_view> path) {
  using Lookup = StoredMember::Lookup;
  Scanner scan(text);
  for (auto key = path.begin(); key != path.end(); ++key) {
    if (!scan.take('{')) return {};
    if (scan.next_is('}')) return {.lookup = Lookup::missing, .value = {}};
    for (;;) {
      bool escaped;
      scan.space();
      const char* label = scan.at();
      if (!scan.string(escaped) || escaped) return {};
      // `label` points at the opening quote and the cursor is just past the closing one, hence +1
      // and -2. Escaped keys are already refused, so these raw bytes are the key itself.
      const std::string_view name(label + 1, static_cast<std::size_t>(scan.at() - label - 2));
      if (!scan.take(':')) return {};
      if (name == *key) break;
      if (!scan.value()) return {};
      // After a passed value, '}' means this object lacks the key. Anything but ',' ends the
      // search as unsure.
      if (scan.take('}')) return {.lookup = Lookup::missing, .value = {}};
      if (!scan.take(',')) return {};
    }
  }
  // The value at the path's end is taken as written, nested brackets included. When a value on the
  // path is not an object, the next key's take('{') fails instead, giving unsure.
  if (!scan.space()) return {};
  const char* start = scan.at();
  if (!scan.value()) return {};
  return {.lookup = Lookup::found, .value = std::string_view(start, static_cast<std::size_t>(scan.at() - start))};
}

// Every entry starts unsure, and the loop stops once each key is found, leaving the rest of the
// text unread. Keys not yet seen become missing only when the closing brace is reached; an early
// return leaves them unsure. For keys {a,b} over {"a":1,"c":2}, a is found as "1" and b is
// missing.
void find_stored_members(std::string_view text, std::span<const std::string_view> keys, std::span<StoredMember> found) {
  using Lookup = StoredMember::Lookup;
  std::fill(found.begin(), found.end(), StoredMember{});
  const auto missing_rest = [&found] {
    for (auto& member : found) {
      if (member.lookup == Lookup::unsure) member.lookup = Lookup::missing;
    }
  };
  Scanner scan(text);
  if (!scan.take('{')) return;
  if (scan.next_is('}')) return missing_rest();
  for (std::size_t left = keys.size(); left > 0;) {
    bool escaped;
    scan.space();
    const char* label = scan.at();
    // An escaped key may be one of `keys`: the members not found yet stay unsure.
    if (!scan.string(escaped) || escaped) return;
    const std::string_view name(label + 1, static_cast<std::size_t>(scan.at() - label - 2));
    // Text must remain after the colon before the value's start is recorded.
    if (!scan.take(':') || !scan.space()) return;
    const char* start = scan.at();
    if (!scan.value()) return;
    const auto key = std::find(keys.begin(), keys.end(), name);
    if (key != keys.end()) {
      auto& member = found[static_cast<std::size_t>(key - keys.begin())];
      if (member.lookup == Lookup::unsure) {  // the first member of a key, as SQLite takes it
        member = {.lookup = Lookup::found, .value = std::string_view(start, static_cast<std::size_t>(scan.at() - start))};
        --left;
      }
    }
    if (scan.take('}')) return missing_rest();
    if (!scan.take(',')) return;
  }
}

// A missing member answers with the literal text null, as json_extract gives for an absent path;
// an unsure one answers nothing, so the caller asks SQLite. A found value is never empty, since
// value() consumes at least one byte, so front() is always readable.
std::optional<std::string_view> plain_sql_json(const StoredMember& member) {
  using Lookup = StoredMember::Lookup;
  if (member.lookup == Lookup::missing) return "null";
  if (member.lookup != Lookup::found) return std::nullopt;
  const auto value = member.value;
  if (value == "null" || plain_integer(value)) return value;
  // A string passes only when no backslash appears anywhere in its text.
  if (value.front() == '"' && value.find('\\') == std::string_view::npos) return value;
  return std::nullopt;
}

// Bytes from 0x80 up pass as they are, and an empty text gives true.
bool quotes_alone(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace velno::json
