// JSON string escaping with a fast path for runs of plain ASCII (see json_text.hpp).
#include "json/json_text.hpp"

#include <charconv>

namespace velno::json {

namespace {

// The UTF-8 sequence starting at `i`: its length and whether it is well-formed. An ill-formed
// one is its maximal well-formed prefix (at least the lead byte).
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence utf8_sequence(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return {k, false};
    const auto next = static_cast<unsigned char>(text[i + k]);
    const bool in_range = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!in_range) return {k, false};
  }
  return {length, true};
}

enum class IllFormed { refuse, replace };

// The one string writer; with `refuse` it stops at the first ill-formed sequence and answers
// false, with `replace` it writes U+FFFD for it and always answers true.
bool write_json_string(std::string& out, std::string_view text, IllFormed ill_formed) {
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumed = 1;
    if (c >= 0x80) {
      const auto sequence = utf8_sequence(text, i);
      if (sequence.valid) {
        i += sequence.length;
        continue;
      }
      if (ill_formed == IllFormed::refuse) return false;
      consumed = sequence.length;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out += "\xEF\xBF\xBD";  // an ill-formed sequence
        }
    }
    i += consumed;
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
  return true;
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text) {
  return write_json_string(out, text, IllFormed::refuse);
}

void append_json_string_replacing(std::string& out, std::string_view text) {
  write_json_string(out, text, IllFormed::replace);
}

void append_json_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace velno::json
