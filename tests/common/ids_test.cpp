// Record identifiers: the four accepted text forms, what is refused, and new v4 ids.
#include "common/ids.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace velno {
namespace {

TEST(RecordId, AcceptsTheFourFormsInEitherCase) {
  const char* accepted[] = {
      "6f1c2a9e0b3d4c5e8f7a1b2c3d4e5f60",
      "6F1C2A9E0B3D4C5E8F7A1B2C3D4E5F60",
      "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",
      "6F1C2A9E-0B3D-4C5E-8F7A-1B2C3D4E5F60",
      "{6F1C2A9E-0B3D-4C5E-8F7A-1B2C3D4E5F60}",
      "urn:uuid:6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",
      "URN:UUID:6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",
      "00000000-0000-0000-0000-000000000000",  // version and variant are not examined
  };
  for (const char* text : accepted) EXPECT_TRUE(parse_record_id(text).has_value()) << text;
}

TEST(RecordId, RefusesEverythingElse) {
  const char* refused[] = {
      "",
      "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60 ",  // trailing blank
      " 6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",  // leading blank
      "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f6",    // one digit short
      "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f600",  // one digit long
      "6f1c2a9e_0b3d_4c5e_8f7a_1b2c3d4e5f60",   // other separators
      "6f1c2a9e0-b3d-4c5e-8f7a-1b2c3d4e5f60",   // hyphen misplaced
      "6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5g60",   // not hex
      "6f1c2a9e0b3d4c5e8f7a1b2c3d4e5f6z",
      "(6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60)",  // wrong brackets
      "{6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",
      "urn:uuld:6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f60",
      "urn:uuid:6f1c2a9e0b3d4c5e8f7a1b2c3d4e5f60",
      "{urn:uuid:6f1c2a9e-0b3d-4c5e-8f7a-1b2c3d4e5f}",
  };
  for (const char* text : refused) {
    const auto result = parse_record_id(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error(), "Identificador inválido.") << text;
  }
  // An embedded NUL in an otherwise well-shaped text is not a hex digit.
  EXPECT_FALSE(parse_record_id(std::string_view("6f1c2a9e0b3d4c5e8f7a1b2c3d4e5f6\0", 32)).has_value());
}

TEST(RecordId, NewIdsAreLowerCaseVersion4AndDistinct) {
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto id = new_record_id();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    EXPECT_TRUE(parse_record_id(id).has_value());
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace velno
