// ICU-backed text services for the register rules.
#include "registers/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace velno::registers {

namespace {

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// Decodes the character starting at `offset`, advancing it; ill-formed bytes come out negative.
UChar32 next_character(std::string_view text, std::size_t& offset) {
  UChar32 c = 0;
  auto index = static_cast<int32_t>(offset);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
  offset = static_cast<std::size_t>(index);
  return c;
}

}  // namespace

std::expected<std::string, std::string> to_lower_case(std::string_view text) {
  // Each step leaves a "bogus" (emptied) string when it fails to allocate.
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (!unicode.isBogus()) unicode.toLower(icu::Locale::getRoot());
  if (unicode.isBogus()) return std::unexpected(kTextConversionFailed);
  std::string result;
  unicode.toUTF8String(result);
  return result;
}

bool contains_white_space(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (is_white_space(next_character(text, offset))) return true;
  }
  return false;
}

}  // namespace velno::registers
