// Free-text bounds: Unicode white-space trimming and length checks in scalar values.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velno {

// `text` without the Unicode White_Space characters at both ends (blanks, tabs, line breaks,
// no-break spaces, the ideographic space …). A view into `text`. Bytes that are not valid
// UTF-8 are not white space and stop the trimming.
std::string_view trim_unicode_whitespace(std::string_view text);

// Number of Unicode scalar values (characters) in UTF-8 `text`; each ill-formed byte
// sequence counts as one character.
std::size_t count_scalar_values(std::string_view text);

// Appends the UTF-8 form of the scalar value `code` (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t code);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal subpart).
std::string replace_invalid_utf8(std::string_view text);

// "Informe entre <min> e <max> caracteres.", the sentence of every length refusal.
std::string length_sentence(std::size_t minimum, std::size_t maximum);

// length_sentence(minimum, maximum) unless the trimmed text holds between `minimum`
// and `maximum` characters and the untrimmed text holds no U+0000. Validates only.
std::expected<void, std::string> check_text_length(std::string_view text, std::size_t minimum,
                                                   std::size_t maximum);

}  // namespace velno
