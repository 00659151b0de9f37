// load_record_history through the real dispatcher: how its input decodes, and that the body's
// own checks answer before any database work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_test_support.hpp"

namespace velno::test {
namespace {

constexpr auto kId = "0f8c3a52-6d1e-4b7a-9c2d-3e4f5a6b7c8d";

std::string refused(const std::string& reason) {
  return "err:invalid args `input` for command `load_record_history`: " + reason;
}

TEST(RecordHistoryCommand, DecodesItsInputAndChecksFiltersFirst) {
  const std::string names = "one of `subject`, `id`, `kind`, `offset`, `limit`";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"input":{"subject":"customer","id":"x"}})", "err:Identificador inválido."},
      {R"({"input":["customer","x"]})", "err:Identificador inválido."},
      {std::string(R"({"input":{"subject":"customer","id":")") + kId + R"(","kind":"Inspection"}})",
       "err:Filtros do histórico inválidos."},
      {std::string(R"({"input":["vehicle",")") + kId + R"(","",0,101]})", "err:Filtros do histórico inválidos."},
      // A key given twice is refused, even when its last value would do.
      {std::string(R"({"input":{"subject":"customer","id":")") + kId + R"(","kind":"x","kind":"order"}})",
       refused("duplicate field `kind`")},
      {R"({"input":{"subject":"customer","id":"x","page":1}})", refused("unknown field `page`, expected " + names)},
      {R"({"input":{"subject":"customer"}})", refused("missing field `id`")},
      {R"({"input":["customer"]})", refused("invalid length 1, expected struct HistoryRead with 5 elements")},
      {R"({"input":{"subject":"customer","id":"x","offset":-1}})",
       refused("invalid value: integer `-1`, expected u64")},
  };
  BridgeHarness bridge;
  for (const auto& [arguments, answer] : cases) {
    EXPECT_EQ(bridge.call("load_record_history", arguments), answer) << arguments;
  }
  bridge.expect_each_call_answered_once();
}

}  // namespace
}  // namespace velno::test
