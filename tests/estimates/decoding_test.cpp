// The decoding texts of the estimate records through the real dispatcher: the body never runs,
// so nothing is written.
#include <gtest/gtest.h>

#include <string>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

// An item in the array form with its first `n` elements (the full one has 10, and 11 one more).
std::string item_array(int n) {
  // The first ten elements are a full item in the decoder's field order: source_damage_id, id,
  // category, category_label, description, unit, quantity_milli, price_cents, cost_cents, notes.
  // The eleventh, "1", is one element too many, so `n` runs from 0 to 11.
  const char* elements[] = {"null", "null", R"("parts")", R"("")", R"("Filtro")", R"("unit")", "1000", "100", "null",
                            R"("")", "1"};
  std::string out = "[";
  // The comma goes only before elements after the first, so n=0 gives "[]" and n=2 gives
  // "[null,null]".
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::string(elements[i]);
  return out + "]";
}

// Every required field of the input is valid here, so the only decoding error left comes from
// `items`. That text is spliced in raw and must itself be JSON.
std::string input_with_items(const std::string& items) {
  return R"({"input":{"customer_id":"c","vehicle_id":"v","issue_date":"","valid_until":"","notes":"",)"
         R"("conditions":"","discount_kind":"fixed","discount_value":0,"items":)" + items + "}}";
}

TEST(EstimateDecoding, TextsOfTheFourRecords) {
  EstimateWorld world;
  // Each row is a command, the args text sent as is (empty means no args at all) and the decoder's
  // message expected after the common prefix.
  struct Row {
    const char* command;
    std::string args;
    const char* message;
  } rows[] = {
      {"save_estimate", "", "command save_estimate missing required key input"},
      {"save_estimate", R"({"input":null})", "invalid type: null, expected struct EstimateInput"},
      {"save_estimate", R"({"input":"x"})", "invalid type: string \"x\", expected struct EstimateInput"},
      {"save_estimate", R"({"input":{}})", "missing field `customer_id`"},
      {"save_estimate", R"({"input":{"customer_id":"c"}})", "missing field `vehicle_id`"},
      {"save_estimate", R"({"input":{"discount_text":"1,00"}})",
       "unknown field `discount_text`, expected one of `id`, `expected_version`, `customer_id`, `vehicle_id`, "
       "`employee_id`, `inspection_id`, `issue_date`, `valid_until`, `notes`, `conditions`, `discount_kind`, "
       "`discount_value`, `items`"},
      {"save_estimate", R"({"input":{"Customer_id":"c"}})",
       "unknown field `Customer_id`, expected one of `id`, `expected_version`, `customer_id`, `vehicle_id`, "
       "`employee_id`, `inspection_id`, `issue_date`, `valid_until`, `notes`, `conditions`, `discount_kind`, "
       "`discount_value`, `items`"},
      // Members are read in byte order: customer_id (5) before items (a text).
      {"save_estimate", R"({"input":{"items":"x","customer_id":5}})", "invalid type: integer `5`, expected a string"},
      {"save_estimate", R"({"input":{"expected_version":1.0}})", "invalid type: floating point `1.0`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      // Floats in their shortest form: plain from 1e-5 to below 1e16, exponent otherwise.
      {"save_estimate", R"({"input":{"expected_version":-9223372036854775809}})",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":1E+20}})", "invalid type: floating point `1e20`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":2.5e-7}})", "invalid type: floating point `2.5e-7`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":1e15}})",
       "invalid type: floating point `1000000000000000.0`, expected i64"},
      {"save_estimate", R"({"input":{"expected_version":-0}})", "invalid type: floating point `-0.0`, expected i64"},
      {"save_estimate", R"({"input":{"id":5}})", "invalid type: integer `5`, expected a string"},
      {"save_estimate", input_with_items("{}"), "invalid type: map, expected a sequence"},
      {"save_estimate", input_with_items("[null]"), "invalid type: null, expected struct EstimateItem"},
      {"save_estimate", input_with_items(R"([{"quantity_text":"1"}])"),
       "unknown field `quantity_text`, expected one of `source_damage_id`, `id`, `category`, `category_label`, "
       "`description`, `unit`, `quantity_milli`, `price_cents`, `cost_cents`, `notes`"},
      {"save_estimate", input_with_items(R"([{"unit":"unit"}])"), "missing field `category`"},
      {"save_estimate", input_with_items(R"([{"category":"parts","description":"d","unit":"unit","quantity_milli":1,"price_cents":1,"notes":"","category_label":null}])"),
       "invalid type: null, expected a string"},
      {"save_estimate", input_with_items("[" + item_array(0) + "]"), "invalid length 2, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(1) + "]"), "invalid length 2, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(2) + "]"), "invalid length 2, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(3) + "]"), "invalid length 4, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(4) + "]"), "invalid length 4, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(5) + "]"), "invalid length 5, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(8) + "]"), "invalid length 8, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(9) + "]"), "invalid length 9, expected struct EstimateItem with 10 elements"},
      {"save_estimate", input_with_items("[" + item_array(11) + "]"), "invalid length 11, expected fewer elements in array"},
      {"save_estimate", R"({"input":["id"]})", "invalid length 1, expected struct EstimateInput with 13 elements"},
      {"act_estimate", R"({"input":{}})", "missing field `id`"},
      {"act_estimate", R"({"input":{"id":"x","expected_version":1,"action":"issued","occurred_at":"","representative":"","channel":"","notes":""}})",
       "missing field `reference`"},
      {"act_estimate", R"({"input":{"extra":1}})",
       "unknown field `extra`, expected one of `id`, `expected_version`, `action`, `employee_id`, `occurred_at`, "
       "`representative`, `channel`, `notes`, `reference`"},
      {"act_estimate", R"({"input":true})", "invalid type: boolean `true`, expected struct EstimateAction"},
      {"act_estimate", R"({"input":["x",1,"issued",null,"","","",""]})",
       "invalid length 8, expected struct EstimateAction with 9 elements"},
      {"revise_estimate", R"({"input":{"id":"x","expected_version":1,"extra":1}})",
       "unknown field `extra`, expected `id` or `expected_version`"},
      {"revise_estimate", R"({"input":["x"]})", "invalid length 1, expected struct EstimateRevisionInput with 2 elements"},
      {"revise_estimate", R"({"input":["x",1,2]})", "invalid length 3, expected fewer elements in array"},
      {"revise_estimate", R"({"input":{"expected_version":-1.5}})", "invalid type: floating point `-1.5`, expected i64"},
      {"revise_estimate", R"({"input":[1,1]})", "invalid type: integer `1`, expected a string"},
      {"get_estimate", R"({"input":{}})", "missing field `id`"},
  };
  // Every answer must be "err:invalid args `input` for command `<command>`: " followed by the
  // row's message. The stream names the failing row's command and args.
  for (const auto& row : rows) {
    EXPECT_EQ(world.call(row.command, row.args),
              std::string("err:invalid args `input` for command `") + row.command + "`: " + row.message)
        << row.command << " " << row.args;
  }
  // No event row may exist. Every call above was refused while decoding, before any write.
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_events"), 0);
}

// Each call here gets past decoding and is refused, or answered, by the command's own checks.
TEST(EstimateDecoding, WhatDecodes) {
  EstimateWorld world;
  // Absent or null optional fields, a missing label and cost, a full item array with a null
  // cost, a negative version: all decode, and the body judges them.
  EXPECT_EQ(world.call("save_estimate", input_with_items("[" + item_array(10) + R"(,{"category":"x","description":"d","unit":"unit","quantity_milli":1,"price_cents":1,"notes":""}])")),
            "err:Identificador inválido.");
  // The array form with a negative version decodes. "x" is no identifier, so the body answers with
  // the id text, which shows decoding passed.
  EXPECT_EQ(world.call("revise_estimate", R"({"input":["x",-3]})"), "err:Identificador inválido.");
  // The nine-element array form of the action decodes with a null employee_id. The eight-element
  // form above is refused.
  EXPECT_EQ(world.call("act_estimate", R"({"input":["x",1,"issued",null,"","","","",""]})"), "err:Identificador inválido.");
  // Unlike the save, act and revise inputs, which refuse unknown fields, get_estimate's input lets
  // "ignored" through.
  EXPECT_EQ(world.call("get_estimate", R"({"input":{"id":"x","ignored":1}})"), "err:Identificador inválido.");
  // list_estimates decodes even a string input. A fresh world has no estimates, so the answer is
  // an empty list.
  EXPECT_EQ(world.call("list_estimates", R"({"input":"ignored"})"), "ok:[]");
}

}  // namespace
}  // namespace velno::test
