// Free-text bounds: Unicode trimming, counting in characters, U+0000 refusal.
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velno {
namespace {

using namespace std::string_literals;

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"  Ação  ", "Ação"},
      {"\t\r\n a b \n", "a b"},                  // inner blanks stay
      {"\u00a0Óleo\u00a0", "Óleo"},              // no-break space
      {"\u3000ホンダ\u3000", "ホンダ"},          // ideographic space
      {"\u2028\u2003x\u202f\u205f\u0085", "x"},  // line separator, em space, NNBSP …
      {"\u200bx\u200b", "\u200bx\u200b"},        // zero width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"\xff a \xff", "\xff a \xff"},  // ill-formed bytes stop the trimming
      {" \xc3", "\xc3"},               // truncated sequence at the end
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.text), c.trimmed) << c.text;
}

TEST(Text, Utf8WellFormednessAndItsWriter) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"ação 😀", true},
      {"\xed\x9f\xbf", true},       // U+D7FF, just below the surrogates
      {"\xed\xa0\x80", false},      // U+D800, a surrogate
      {"\xc0\xaf", false},           // overlong "/"
      {"\xf4\x90\x80\x80", false}, // past U+10FFFF
      {"a\xc3", false},              // cut short
      {"\x80", false},               // a lone trail byte
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;

  std::string written;
  for (const char32_t code : {U'A', U'ç', U'€', U'😀', U'\U0010FFFF'}) append_utf8(written, code);
  EXPECT_EQ(written, "Aç€😀\xf4\x8f\xbf\xbf");
  EXPECT_TRUE(is_valid_utf8(written));
}

TEST(Text, CountsScalarValues) {
  EXPECT_EQ(count_scalar_values("ação"), 4u);
  EXPECT_EQ(count_scalar_values("😀a"), 2u);       // one scalar value, two UTF-16 units
  EXPECT_EQ(count_scalar_values("e\u0301"), 2u);  // combining accent counts on its own
  EXPECT_EQ(count_scalar_values(""), 0u);
}

TEST(Text, CheckTextLength) {
  const std::string accented200 = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "é";
    return text;
  }();
  struct Case {
    std::string text;
    std::size_t minimum, maximum;
    bool accepted;
  };
  const Case cases[] = {
      {"   ", 1, 200, false},      {"  a  ", 1, 200, true},
      {"a\0"s, 1, 200, false},     {"\0a"s, 1, 200, false},
      {"  a \0"s, 1, 200, false},  // U+0000 counts even where trimming would reach
      {accented200, 1, 200, true}, {accented200 + "é", 1, 200, false},
      {"ção", 3, 3, true},         {"\u3000ção\u00a0", 3, 3, true},
      {"ab", 3, 120, false},       {"", 0, 10, true},
  };
  for (const auto& c : cases) {
    const auto result = check_text_length(c.text, c.minimum, c.maximum);
    EXPECT_EQ(result.has_value(), c.accepted) << c.text;
    if (!result) {
      EXPECT_EQ(result.error(), "Informe entre " + std::to_string(c.minimum) + " e " +
                                    std::to_string(c.maximum) + " caracteres.");
    }
  }
  EXPECT_EQ(check_text_length("", 2, 120).error(), "Informe entre 2 e 120 caracteres.");
}

}  // namespace
}  // namespace velno
