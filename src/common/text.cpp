// Free-text bounds: Unicode white-space trimming and length checks in scalar values.
#include "common/text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace velno {

namespace {

// The code point that ends at `end` (not before `begin`), or a negative value when the bytes
// there are not one well-formed UTF-8 sequence. Works on a window of at most 4 bytes so that
// texts of any size stay within ICU's 32-bit indexes.
UChar32 code_point_before(const uint8_t* bytes, std::size_t begin, std::size_t end) {
  // Walks back from `end` one byte wider each time and skips windows that start on a trail byte,
  // never reaching before `begin`. Example: "é" is C3 A9; width 1 starts on A9, a trail byte, so
  // the loop continues; width 2 starts on C3, U8_NEXT consumes both bytes, and the result is
  // U+00E9.
  for (int32_t width = 1; width <= 4 && end - begin >= static_cast<std::size_t>(width); ++width) {
    const uint8_t* start = bytes + end - width;
    if ((*start & 0xc0) == 0x80) continue;  // a trail byte: the sequence starts further back
    int32_t consumed = 0;
    UChar32 c;
    U8_NEXT(start, consumed, width, c);
    // If decoding stops before the window's end, the remaining bytes are stray trail bytes, so the
    // whole window is rejected. More than three trail bytes in a row fall through to -1 below.
    return consumed == width ? c : -1;
  }
  return -1;
}

// Same as code_point_before, reading forward from `begin`; `width` receives the bytes read.
UChar32 code_point_at(const uint8_t* bytes, std::size_t begin, std::size_t end, int32_t& width) {
  // The window is capped at 4 bytes and width starts at 0. U8_NEXT always advances at least one
  // byte, even on ill-formed input, so every caller's loop makes progress.
  const auto window = static_cast<int32_t>(std::min<std::size_t>(end - begin, 4));
  width = 0;
  UChar32 c;
  U8_NEXT(bytes + begin, width, window, c);
  return c;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    int32_t width = 0;
    const UChar32 c = code_point_at(bytes, begin, end, width);
    // A negative value (ill-formed bytes) ends the leading trim just like a non-white-space
    // character.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin += static_cast<std::size_t>(width);
  }
  while (end > begin) {
    const UChar32 c = code_point_before(bytes, begin, end);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    // U8_LENGTH of the returned code point equals the bytes code_point_before decoded, because it
    // returns a code point only when the whole window was consumed.
    end -= static_cast<std::size_t>(U8_LENGTH(c));
  }
  return text.substr(begin, end - begin);
}

std::size_t count_scalar_values(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t count = 0;
  // The count rises once per step, and each step covers one well-formed sequence or one ill-formed
  // subpart; an empty text gives 0.
  for (std::size_t i = 0; i < text.size(); ++count) {
    int32_t width = 0;
    code_point_at(bytes, i, text.size(), width);
    i += static_cast<std::size_t>(width);
  }
  return count;
}

void append_utf8(std::string& out, char32_t code) {
  // The code's range picks 1 to 4 bytes. Example: U+00E9 (233) gives 0xC0 | (233 >> 6) = C3 and
  // 0x80 | (233 & 0x3F) = A9.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    int32_t width = 0;
    // The first ill-formed sequence rejects the whole text; an empty text is valid.
    if (code_point_at(bytes, i, text.size(), width) < 0) return false;
    i += static_cast<std::size_t>(width);
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    int32_t width = 0;
    const UChar32 c = code_point_at(bytes, i, text.size(), width);
    // Each ill-formed subpart found by U8_NEXT becomes one U+FFFD, and `width` skips exactly that
    // subpart. Well-formed sequences are copied byte for byte.
    if (c < 0) {
      valid += "\uFFFD";
    } else {
      valid.append(text.substr(i, static_cast<std::size_t>(width)));
    }
    i += static_cast<std::size_t>(width);
  }
  return valid;
}

std::string length_sentence(std::size_t minimum, std::size_t maximum) {
  return "Informe entre " + std::to_string(minimum) + " e " + std::to_string(maximum) + " caracteres.";
}

std::expected<void, std::string> check_text_length(std::string_view text, std::size_t minimum,
                                                   std::size_t maximum) {
  // Characters are counted after trimming, but the NUL check below scans the untrimmed text.
  // Example: "  " with minimum 1 trims to 0 characters and is refused.
  const std::size_t count = count_scalar_values(trim_unicode_whitespace(text));
  if (count < minimum || count > maximum || text.find('\0') != std::string_view::npos) {
    return std::unexpected(length_sentence(minimum, maximum));
  }
  return {};
}

}  // namespace velno
