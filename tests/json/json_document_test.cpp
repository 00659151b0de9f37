// The one JSON reader: strict JSON; for requests members in key byte order with the last
// duplicate and byte lists kept compact; for stored texts members as written with their
// places; numbers classified as the record reader expects; refusals with a position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "json/json_document.hpp"

namespace velno::json {
namespace {

// Keys compare by raw bytes. "B" (0x42) comes before "a" (0x61), "ab" after its prefix "a", and
// "é", whose UTF-8 starts with 0xC3, last. The repeated "a" counts once, as 6.
TEST(JsonDocument, ObjectsAreSortedByKeyBytesWithTheLastDuplicate) {
  auto document = parse_json(R"({"b":1,"a":2,"ab":3,"B":4,"é":5,"a":6})");
  ASSERT_TRUE(document) << document.error();
  const JsonView root = document->root();
  ASSERT_EQ(root.member_count(), 5u);
  const std::string order = std::string(root.key(0)) + "," + std::string(root.key(1)) + "," + std::string(root.key(2)) +
                            "," + std::string(root.key(3)) + "," + std::string(root.key(4));
  EXPECT_EQ(order, "B,a,ab,b,é");
  EXPECT_EQ(root.find("a")->as_unsigned(), 6u);
  // find answers something false for a missing key.
  EXPECT_FALSE(root.find("c"));
  // The object remembers that it gave a key twice; a nested object without repeats does not.
  EXPECT_TRUE(root.repeats_key());
  // Only "z" repeats a key ("w"). The flag stays on that object and is not passed up to "x" or the
  // root, nor set on the array's object.
  const auto nested = parse_json(R"({"x":{"y":1,"z":{"w":1,"w":2}},"v":[{"u":1}]})");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_FALSE(nested->root().repeats_key());
  EXPECT_FALSE(nested->root().find("x")->repeats_key());
  EXPECT_TRUE(nested->root().find("x")->find("z")->repeats_key());
  EXPECT_FALSE(nested->root().find("v")->element(0).repeats_key());
}

TEST(JsonDocument, ByteListsStayCompactUntilAnElementIsNotAByte) {
  // Whitespace, a newline included, between elements does not stop a list of integers 0 to 255
  // from being kept as bytes.
  auto bytes = parse_json("[0, 255,\n7]");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->root().kind(), JsonKind::bytes);
  EXPECT_EQ(bytes->root().bytes(), (std::vector<std::uint8_t>{0, 255, 7}));
  // A byte list still answers element access with unsigned numbers.
  EXPECT_EQ(bytes->root().element(1).as_unsigned(), 255u);
  // An empty list counts as a byte list.
  EXPECT_EQ(parse_json("[]")->root().kind(), JsonKind::bytes);

  // The string and the 256 each rule out bytes. The list becomes an ordinary array, and values
  // already read, such as 2, keep their places.
  auto mixed = parse_json(R"([1,2,"x",256])");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->root().kind(), JsonKind::array);
  ASSERT_EQ(mixed->root().size(), 4u);
  EXPECT_EQ(mixed->root().element(1).as_unsigned(), 2u);
  EXPECT_EQ(mixed->root().element(2).as_string(), "x");
  EXPECT_EQ(mixed->root().element(3).as_unsigned(), 256u);
}

// A photo's bytes: the long list is sized once from the text ahead (past 65,536 elements), and
// read whole; a list found not to be bytes after that point is read as an array all the same.
TEST(JsonDocument, LongByteListsAreReadWhole) {
  // Builds {"bytes":[...]} with count elements equal to (i*7) % 256, followed by the tail text as
  // the last elements.
  const auto list_text = [](std::size_t count, const std::string& tail) {
    std::string text = "{\"bytes\":[";
    for (std::size_t i = 0; i < count; ++i) text += std::to_string((i * 7) % 256) + ",";
    return text + tail + "]}";
  };
  // 300,000 generated bytes plus the tail 9 make 300,001.
  auto photo = parse_json(list_text(300'000, "9"));
  ASSERT_TRUE(photo) << photo.error();
  const auto bytes = photo->root().find("bytes")->take_bytes();
  ASSERT_EQ(bytes.size(), 300'001u);
  // 299,999 * 7 = 2,099,993, which is 25 modulo 256.
  EXPECT_EQ(bytes[299'999], (299'999 * 7) % 256);
  EXPECT_EQ(bytes.back(), 9);

  // The nested [1] comes after 100,000 bytes, past the 65,536 point, and still turns the list into
  // an array of 100,002 elements with 256 last.
  auto mixed = parse_json(list_text(100'000, "[1], 256"));
  ASSERT_TRUE(mixed) << mixed.error();
  const auto list = *mixed->root().find("bytes");
  EXPECT_EQ(list.kind(), JsonKind::array);
  ASSERT_EQ(list.size(), 100'002u);
  // Element 99,999 keeps its value: 699,993 modulo 256 is 89.
  EXPECT_EQ(list.element(99'999).as_unsigned(), (99'999u * 7) % 256);
  EXPECT_EQ(list.element(100'001).as_unsigned(), 256u);
}

TEST(JsonDocument, NumbersAreClassifiedLikeTheReader) {
  struct Case {
    const char* text;
    JsonKind kind;
  };
  // 2^64 - 1 is the largest unsigned integer, and one more is floating. INT64_MIN is the lowest
  // negative integer, and one less is floating. "-0" and any fraction or exponent, even 1.0 or
  // 1e2, are floating. 1e-400 is accepted as floating.
  for (const auto& [text, kind] : {Case{"0", JsonKind::unsigned_integer}, Case{"18446744073709551615", JsonKind::unsigned_integer},
                                   Case{"18446744073709551616", JsonKind::floating}, Case{"-1", JsonKind::negative_integer},
                                   Case{"-9223372036854775808", JsonKind::negative_integer},
                                   Case{"-9223372036854775809", JsonKind::floating}, Case{"-0", JsonKind::floating},
                                   Case{"1.0", JsonKind::floating}, Case{"1e2", JsonKind::floating},
                                   Case{"1E-2", JsonKind::floating}, Case{"1e-400", JsonKind::floating}}) {
    auto document = parse_json(text);
    ASSERT_TRUE(document) << text << ": " << document.error();
    EXPECT_EQ(document->root().kind(), kind) << text;
  }
  EXPECT_EQ(parse_json("-9223372036854775808")->root().as_negative(), INT64_MIN);
  // -0 keeps its sign as a double.
  EXPECT_TRUE(std::signbit(parse_json("-0")->root().as_double()));
}

TEST(JsonDocument, StringsAreUnescapedAndMustBeUtf8) {
  auto document = parse_json(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00é")");
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->root().as_string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9");
  // The length 5 keeps the NUL inside the string, where it sits at column 3.
  EXPECT_EQ(parse_json(std::string("\"a\0b\"", 5)).error(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3");
  // 0xFF is never a UTF-8 byte; the error points at column 2, where it stands.
  EXPECT_EQ(parse_json("\"\xff\"").error(), "invalid unicode code point at line 1 column 2");
  // ED A0 80 is the UTF-8 form of a surrogate, which is refused.
  EXPECT_EQ(parse_json("\"\xed\xa0\x80\"").error(), "invalid unicode code point at line 1 column 2");
  // A leading surrogate with no partner fails at the closing quote, column 8.
  EXPECT_EQ(parse_json(R"("\ud800")").error(), "unexpected end of hex escape at line 1 column 8");
  // A trailing surrogate alone is refused at the same column.
  EXPECT_EQ(parse_json(R"("\ude00")").error(), "lone leading surrogate in hex escape at line 1 column 8");
  EXPECT_EQ(parse_json(R"("\x")").error(), "invalid escape at line 1 column 3");
}

TEST(JsonDocument, MalformedTextIsRefusedWithItsPosition) {
  struct Case {
    std::string text, error;
  };
  // Columns point at the offending character, with 0 for empty input. "1." and "-" end early, so
  // they report end of input, while 1e400 is refused at its first character.
  for (const auto& [text, error] : std::vector<Case>{
           {"", "EOF while parsing a value at line 1 column 0"},
           {"  ", "EOF while parsing a value at line 1 column 2"},
           {"{\"a\":1,}", "trailing comma at line 1 column 8"},
           {"[1,]", "trailing comma at line 1 column 4"},
           {"[1 2]", "expected `,` or `]` at line 1 column 4"},
           {"{\"a\" 1}", "expected `:` at line 1 column 6"},
           {"{a:1}", "key must be a string at line 1 column 2"},
           {"01", "invalid number at line 1 column 2"},
           {"[00]", "invalid number at line 1 column 3"},
           {"1.", "EOF while parsing a value at line 1 column 2"},
           {"-", "EOF while parsing a value at line 1 column 1"},
           {"+1", "expected value at line 1 column 1"},
           {"tru", "EOF while parsing a value at line 1 column 3"},
           {"nul1", "expected ident at line 1 column 4"},
           {"{}\n {}", "trailing characters at line 2 column 2"},
           {"[1e400]", "number out of range at line 1 column 2"},
           {"-1e400", "number out of range at line 1 column 1"},
           {"[1,2", "EOF while parsing a list at line 1 column 4"},
           {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
       }) {
    auto document = parse_json(text);
    ASSERT_FALSE(document) << text;
    EXPECT_EQ(document.error(), error) << text;
  }
}

TEST(JsonDocument, NestingIsBoundedAt128Levels) {
  // 128 levels pass; the 129th opening bracket, at column 129, is refused.
  EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')));
  EXPECT_EQ(parse_json(std::string(129, '[') + std::string(129, ']')).error(),
            "recursion limit exceeded at line 1 column 129");
  std::string objects;
  for (int i = 0; i < 129; ++i) objects += "{\"a\":";
  // Each {"a": is five characters, so the 129th brace opens at column 128 * 5 + 1 = 641.
  EXPECT_EQ(parse_json(objects + "1" + std::string(129, '}')).error(), "recursion limit exceeded at line 1 column 641");
}

TEST(JsonDocument, StoredTextsKeepTheWrittenOrderRepeatedKeysAndPlaces) {
  auto document = parse_json("{\"b\":1,\n \"a\":[2, 3],\"b\":\"x\"} \n x", JsonReading::stored);
  ASSERT_TRUE(document) << document.error();
  const JsonView root = document->root();
  ASSERT_EQ(root.member_count(), 3u);
  EXPECT_EQ(std::string(root.key(0)) + std::string(root.key(1)) + std::string(root.key(2)), "bab");
  EXPECT_EQ(root.find("b")->as_string(), "x");  // the last of a repeated key
  EXPECT_EQ(root.value(1).kind(), JsonKind::array);  // no byte lists: each element keeps its place
  const auto place = [](std::optional<TextPosition> at) {
    return at ? std::to_string(at->line) + ":" + std::to_string(at->column) : std::string("none");
  };
  EXPECT_EQ(place(root.start()), "1:1");
  EXPECT_EQ(place(root.end()), "2:20");
  EXPECT_EQ(place(root.key_end(1)), "2:4");
  EXPECT_EQ(place(root.value(1).start()), "2:6");
  EXPECT_EQ(place(root.value(1).element(1).start()), "2:10");
  EXPECT_EQ(place(document->trailing()), "3:2");
  // A request has no places; a stored text with only blanks after the value has no trailing.
  EXPECT_EQ(place(parse_json("{\"a\":1}")->root().start()), "none");
  EXPECT_EQ(place(parse_json("[1] \n", JsonReading::stored)->trailing()), "none");
}

TEST(JsonDocument, StoredTextsNameIllFormedUtf8AtTheClosingQuote) {
  // Stored reading names the closing quote at column 4, while request reading names the bad byte
  // at column 3.
  EXPECT_EQ(parse_json("\"a\xff\"", JsonReading::stored).error(), "invalid unicode code point at line 1 column 4");
  EXPECT_EQ(parse_json("\"a\xff\"").error(), "invalid unicode code point at line 1 column 3");
  // With a control byte after the bad byte, stored reading reports the control character at column
  // 3 before it reaches the closing quote.
  EXPECT_EQ(parse_json("\"\xff\x01\"", JsonReading::stored).error(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3");
}

}  // namespace
}  // namespace velno::json
