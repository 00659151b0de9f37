// list_estimates through the real dispatcher: the rows, their order and what they show.
#include <gtest/gtest.h>

#include <string>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

TEST(ListEstimates, LatestRevisionOfEveryEstimateNewestFirst) {
  EstimateWorld world;
  // An empty database lists as "ok:[]": the dispatcher's success prefix, then an empty JSON array.
  EXPECT_EQ(world.call("list_estimates"), "ok:[]");
  const auto first = world.ok("save_estimate", world.new_input());
  // Issuing and approving act on the same revision, so this estimate still lists as a single row.
  const auto issued = world.ok("act_estimate", world.action(first, "issued"));
  const auto approved = world.ok("act_estimate", world.action(issued, "approved"));
  auto second_input = world.new_input();
  second_input["vehicle_id"] = world.vehicle(world.customer_id, "JKL7M89", "Volkswagen", "Gol");
  const auto second = world.ok("save_estimate", second_input);
  // The third estimate is cancelled straight from draft, with no issue in between.
  const auto third = world.ok("act_estimate", world.action(world.ok("save_estimate", world.new_input()), "cancelled"));

  // substr(3) drops the "ok:" prefix so that the rest parses as the JSON array of rows.
  auto list = ordered_json::parse(world.call("list_estimates").substr(3));
  ASSERT_EQ(list.size(), 3u);
  // Rows come newest first, one per estimate: third, second, then first.
  EXPECT_EQ(list[0]["id"], third["id"]);
  EXPECT_EQ(list[1]["id"], second["id"]);
  EXPECT_EQ(list[2]["id"], first["id"]);
  // The whole row is compared as text, so the field names, their order and the draft's display
  // values of customer, vehicle, plate and dates are all fixed here.
  EXPECT_EQ(list[1].dump(), R"({"id":")" + second["id"].get<std::string>() + R"(","estimate_id":")" +
                                second["estimate_id"].get<std::string>() +
                                R"(","number":2,"revision":1,"status":"draft","customer":"Maria Souza",)"
                                R"("vehicle":"Volkswagen Gol","plate":"JKL7M89","issue_date":"2026-03-02",)"
                                R"("valid_until":"2026-03-17","total":10000})");
  EXPECT_EQ(list[0]["status"], "cancelled");

  // Revising the oldest moves it to the top, as revision 2 with its own total.
  auto revised = EstimateWorld::resave(world.ok("revise_estimate", {{"id", approved["id"]}, {"expected_version", approved["version"]}}));
  // The added line raises the total from the 10000 of the plain input to the 20000 checked below.
  revised["items"].push_back(world.item("Mão de obra", 2000, 5000));
  const auto draft = world.ok("save_estimate", revised);
  // Registers changed after the issue show only in drafts.
  world.exec("UPDATE customers SET name='Maria S. Lima'");
  list = ordered_json::parse(world.call("list_estimates").substr(3));
  ASSERT_EQ(list.size(), 3u);
  // The new draft revision of the oldest estimate now sorts above the third and second estimates.
  EXPECT_EQ(list[0]["id"], draft["id"]);
  EXPECT_EQ(list[0]["revision"], 2);
  EXPECT_EQ(list[0]["status"], "draft");
  EXPECT_EQ(list[0]["total"], 20000);
  EXPECT_EQ(list[0]["customer"], "Maria S. Lima");
  // list[2] is the second estimate, still a draft, so it also reads the new name from the
  // registers.
  EXPECT_EQ(list[2]["customer"], "Maria S. Lima");
  // Issuing the revised draft freezes its customer name and total, so the rename that follows must
  // not reach this row.
  const auto frozen = world.ok("act_estimate", world.action(world.ok("get_estimate", {{"id", draft["id"]}}), "issued"));
  world.exec("UPDATE customers SET name='Maria Lima'");
  list = ordered_json::parse(world.call("list_estimates").substr(3));
  EXPECT_EQ(list[0]["customer"], "Maria S. Lima");
  // The listed total is the one in the frozen totals of the issued revision.
  EXPECT_EQ(list[0]["total"], frozen["totals"]["total"]);
  EXPECT_EQ(list[1]["customer"], "Maria Lima");  // cancelled as a draft: no snapshot, the registers now
}

}  // namespace
}  // namespace velno::test
