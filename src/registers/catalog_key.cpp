// catalog_key through ICU's compatibility decomposition and character properties.
#include "registers/catalog_key.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "registers/unicode_text.hpp"

namespace velno::registers {

namespace {

bool is_combining_mark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

bool is_alphanumeric(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

}  // namespace

std::expected<std::string, std::string> catalog_key(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) return std::unexpected(kTextConversionFailed);
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  if (source.isBogus()) return std::unexpected(kTextConversionFailed);
  const icu::UnicodeString decomposed = nfkd->normalize(source, status);
  if (U_FAILURE(status) || decomposed.isBogus()) return std::unexpected(kTextConversionFailed);

  icu::UnicodeString key;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (is_combining_mark(c)) continue;
    // Lower-case one character at a time (full mapping, no context), then keep what is
    // alphabetic or numeric: the lower case of a letter may be several characters.
    icu::UnicodeString lower(c);
    lower.toLower(icu::Locale::getRoot());
    if (lower.isBogus()) return std::unexpected(kTextConversionFailed);
    for (int32_t j = 0; j < lower.length();) {
      const UChar32 l = lower.char32At(j);
      j += U16_LENGTH(l);
      if (is_alphanumeric(l)) key.append(l);
    }
  }
  if (key.isBogus()) return std::unexpected(kTextConversionFailed);
  std::string result;
  key.toUTF8String(result);
  return result;
}

}  // namespace velno::registers
