// json_str_field answers a member's text only when it is a JSON string; json_i64_field a
// member's signed 64-bit integer, from a JSON integer or a decimal text, and 0 otherwise.
#include "json/json_fields.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velno::json {
namespace {

// A string member answers its text. An empty string answers the same "" as any other kind of
// member or a missing key.
TEST(JsonStrField, OnlyStringMembersAnswerText) {
  const auto object = nlohmann::json::parse(
      R"({"name":"Ana","number":5,"null":null,"flag":true,"list":["x"],"object":{"a":"b"},"empty":""})");
  EXPECT_EQ(json_str_field(object, "name"), "Ana");
  for (const char* key : {"number", "null", "flag", "list", "object", "empty", "missing"})
    EXPECT_EQ(json_str_field(object, key), "") << key;
  // A value that is not an object answers "" for any key; ordered_json works the same.
  EXPECT_EQ(json_str_field(nlohmann::json::parse(R"(["name"])"), "name"), "");
  EXPECT_EQ(json_str_field(nlohmann::json("name"), "name"), "");
  EXPECT_EQ(json_str_field(nlohmann::ordered_json::parse(R"({"b":1,"a":"z"})"), "a"), "z");
}

TEST(JsonI64Field, IntegersAndDecimalTextsWithinRange) {
  const auto object = nlohmann::json::parse(R"({"int":-42,"max":9223372036854775807,"over":9223372036854775808,)"
                                            R"("plus":"+17","minus":"-17","text":"0042","fraction":1.5,"whole":2.0,)"
                                            R"("dotted":"1.0","spaced":" 5","sign":"-","plus_only":"+","both":"+-5",)"
                                            R"("empty":"","big":"9223372036854775808","null":null,"flag":true})");
  // Only two inputs give a value: a JSON integer within signed 64 bits, or a text of one optional
  // sign and digits, leading zeros allowed. Floats (even 2.0), texts with dots, blanks or a lone
  // sign, and texts past INT64_MAX all give 0.
  const std::pair<const char*, std::int64_t> rows[] = {
      {"int", -42}, {"max", INT64_MAX}, {"over", 0},   {"plus", 17},      {"minus", -17}, {"text", 42},
      {"fraction", 0}, {"whole", 0},    {"dotted", 0}, {"spaced", 0},    {"sign", 0},    {"plus_only", 0},
      {"both", 0},  {"empty", 0},       {"big", 0},    {"null", 0},      {"flag", 0},    {"missing", 0},
  };
  for (const auto& [key, value] : rows) EXPECT_EQ(json_i64_field(object, key), value) << key;
  // An array is not searched by index, so key "0" gives 0.
  EXPECT_EQ(json_i64_field(nlohmann::json::array({1}), "0"), 0);
}

}  // namespace
}  // namespace velno::json
