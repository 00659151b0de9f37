// The direct JSON writer writes strings exactly as nlohmann's compact dump does.
#include "json/json_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velno::json {
namespace {

TEST(JsonText, StringsMatchTheLibraryDump) {
  // The refusing writer is checked only on well-formed text and on the refusal itself, while the
  // replacing writer is held to the library's output on every case.
  const std::string cases[] = {
      "", "plain", "aspas \" e \\ barra", "linhas\n\r\t\b\f", std::string("nul\0x", 5), "\x01\x1f\x7f",
      "acentuação ção 😀", "ill-formed \xC3\x28 and \xFF end", "truncated \xE2\x82", "overlong \xE0\x80\x80 \xC0\xAF",
      "surrogate \xED\xA0\x80", "beyond \xF4\x90\x80\x80", "four \xF0\x9F\x98", "\x80\xBF lone",
  };
  for (const auto& text : cases) {
    std::string written;
    append_json_string_replacing(written, text);
    // The reference is the library's compact dump (indent -1), with non-ASCII text left unescaped
    // and bad bytes handled by its replace mode; streaming the text names the failing case.
    EXPECT_EQ(written, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << text;
  }
  std::string number;
  // The most negative 32-bit value must keep its sign and every digit.
  append_json_integer(number, -2147483648LL);
  EXPECT_EQ(number, "-2147483648");
}

// The refusing writer spells well-formed text the same way and refuses any ill-formed byte.
TEST(JsonText, RefusingWriterAgreesOnWellFormedText) {
  const std::string well_formed[] = {"aspas \" e \\ barra / \x7f", std::string("nul\0\x1f", 5),
                                     "acentuação 😀 \xE2\x80\xA8"};
  for (const auto& text : well_formed) {
    std::string refusing, replacing;
    // Each well-formed text must be accepted, and the output must then equal the replacing
    // writer's byte for byte.
    EXPECT_TRUE(append_json_string(refusing, text)) << text;
    append_json_string_replacing(replacing, text);
    EXPECT_EQ(refusing, replacing) << text;
  }
  // Each of these texts holds bytes the replacing writer would substitute, so the refusing writer
  // must return false.
  for (const std::string text : {"\xC3\x28", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    std::string out;
    EXPECT_FALSE(append_json_string(out, text)) << text;
  }
}

}  // namespace
}  // namespace velno::json
