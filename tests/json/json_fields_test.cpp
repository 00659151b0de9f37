// json_str_field answers a member's text only when it is a JSON string.
#include "json/json_fields.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velno::json {
namespace {

TEST(JsonStrField, OnlyStringMembersAnswerText) {
  const auto object = nlohmann::json::parse(
      R"({"name":"Ana","number":5,"null":null,"flag":true,"list":["x"],"object":{"a":"b"},"empty":""})");
  EXPECT_EQ(json_str_field(object, "name"), "Ana");
  for (const char* key : {"number", "null", "flag", "list", "object", "empty", "missing"})
    EXPECT_EQ(json_str_field(object, key), "") << key;
  EXPECT_EQ(json_str_field(nlohmann::json::parse(R"(["name"])"), "name"), "");
  EXPECT_EQ(json_str_field(nlohmann::json("name"), "name"), "");
  EXPECT_EQ(json_str_field(nlohmann::ordered_json::parse(R"({"b":1,"a":"z"})"), "a"), "z");
}

}  // namespace
}  // namespace velno::json
