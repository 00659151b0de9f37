// revise_estimate through the real dispatcher: the copy, its refusals, and a source the
// registers no longer allow to copy.
#include <gtest/gtest.h>

#include <string>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// Builds the revise request from a detail: its id and the version the caller last saw.
ordered_json revise_input(const ordered_json& detail) {
  return {{"id", detail["id"]}, {"expected_version", detail["version"]}};
}

class ReviseEstimate : public ::testing::Test {
 protected:
  // Saves an estimate tied to a new inspection and then issues and approves it. The second line is
  // the pushed item, linked to a damage and given a cost of 12000, while the first line keeps the
  // plain input's values. The inspection id is kept for later register edits.
  ordered_json approved_with_damage() {
    inspection = world.inspection(world.vehicle_id);
    auto input = world.new_input();
    input["inspection_id"] = inspection;
    input["items"].push_back(world.item("Pintura", 1500, 30000));
    input["items"][1]["source_damage_id"] = world.damage(inspection);
    input["items"][1]["cost_cents"] = 12000;
    const auto issued = world.ok("act_estimate", world.action(world.ok("save_estimate", input), "issued"));
    return world.ok("act_estimate", world.action(issued, "approved"));
  }
  // Filled only by approved_with_damage; it stays empty in tests that never call it.
  std::string inspection;
  EstimateWorld world;
};

TEST_F(ReviseEstimate, AnApprovedRevisionBecomesTheNextDraft) {
  const auto approved = approved_with_damage();
  // Counted first to prove that a revise writes exactly one event.
  const auto events_before = world.count("SELECT count(*) FROM estimate_events");
  const auto copy = world.ok("revise_estimate", revise_input(approved));
  EXPECT_EQ(copy["revision"], 2);
  EXPECT_EQ(copy["status"], "draft");
  EXPECT_EQ(copy["version"], 1);
  EXPECT_EQ(copy["estimate_id"], approved["estimate_id"]);
  // The copy starts as a fresh draft: no frozen snapshot and none of the source's decisions.
  EXPECT_TRUE(copy["snapshot"].is_null());
  EXPECT_EQ(copy["decisions"].size(), 0u);
  // The revision list is newest first: the copy itself, then its approved source.
  EXPECT_EQ(copy["revisions"][0]["id"], copy["id"]);
  EXPECT_EQ(copy["revisions"][1]["status"], "approved");
  const auto& before = approved["data"];
  const auto& after = copy["data"];
  // Every header field is copied as it stands in the source.
  for (const auto* key : {"customer_id", "vehicle_id", "employee_id", "inspection_id", "issue_date", "valid_until",
                          "notes", "conditions", "discount_kind", "discount_value"}) {
    EXPECT_EQ(after[key], before[key]) << key;
  }
  ASSERT_EQ(after["items"].size(), 2u);
  // Each copied line gets a new id but is otherwise equal to its source line, cost included.
  for (std::size_t i = 0; i < 2; ++i) {
    auto item = after["items"][i];
    auto source = before["items"][i];
    EXPECT_NE(item["id"], source["id"]);
    item.erase("id");
    source.erase("id");
    EXPECT_EQ(item, source);
  }
  // The first line had no cost in the source, and it stays null rather than becoming zero.
  EXPECT_TRUE(after["items"][0]["cost_cents"].is_null());
  EXPECT_EQ(copy["totals"], approved["totals"]);
  EXPECT_EQ(copy["events"].size(), 1u);
  // The copy's one event marks that the earlier approval does not carry over and names the source
  // revision by number and id.
  EXPECT_EQ(copy["events"][0]["detail"], R"({"previous_approval_does_not_apply":true,"source_revision":1,)"
                                         R"("source_revision_id":")" + approved["id"].get<std::string>() + R"("})");
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_events"), events_before + 1);
  // The source revision is left untouched: same version and same snapshot.
  const auto source_now = world.ok("get_estimate", {{"id", approved["id"]}});
  EXPECT_EQ(source_now["version"], approved["version"]);
  EXPECT_EQ(source_now["snapshot"], approved["snapshot"]);

  // A second copy from the same source, from a window that has not seen the first.
  EXPECT_EQ(world.refusal("revise_estimate", revise_input(approved)), "Crie a revisão a partir da versão mais recente.");
  // The copy is a draft at its current version, and revising it is refused with the same sentence
  // given for a stale version.
  EXPECT_EQ(world.refusal("revise_estimate", revise_input(copy)), "Salve ou reabra a revisão antes de continuar.");
  // Neither refusal wrote a revision.
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_revisions"), 2);
}

TEST_F(ReviseEstimate, RefusedAndCancelledRevisionsAndStaleVersions) {
  const auto issued = world.ok("act_estimate", world.action(world.ok("save_estimate", world.new_input()), "issued"));
  auto stale = revise_input(issued);
  // Creating and issuing gave the revision version 2, so 1 is stale.
  stale["expected_version"] = 1;
  EXPECT_EQ(world.refusal("revise_estimate", stale), "Salve ou reabra a revisão antes de continuar.");
  const auto refused = world.ok("act_estimate", world.action(issued, "refused"));
  // A refused revision can be revised, and so can a cancelled one, which yields revision 3 below.
  const auto second = world.ok("revise_estimate", revise_input(refused));
  const auto cancelled = world.ok("act_estimate", world.action(second, "cancelled"));
  EXPECT_EQ(world.ok("revise_estimate", revise_input(cancelled))["revision"], 3);
  // An id with no row is refused as not found.
  EXPECT_EQ(world.refusal("revise_estimate", {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"expected_version", 1}}),
            "Orçamento não encontrado.");
}

TEST_F(ReviseEstimate, ASourceTheRegistersNoLongerAllowIsRefusedWithItsReason) {
  const auto approved = approved_with_damage();
  const auto new_owner = world.customer("João Pereira");
  // Packs the revision, item and event counts into one "r/i/e" string, so one comparison covers
  // all three tables.
  const auto counts = [&] {
    return world.scalar("SELECT (SELECT count(*) FROM estimate_revisions)||'/'||(SELECT count(*) FROM estimate_items)"
                        "||'/'||(SELECT count(*) FROM estimate_events)");
  };
  const auto before = counts();

  // With no WHERE, every vehicle moves to the new owner, including the estimate's.
  world.exec("UPDATE vehicles SET customer_id='" + new_owner + "'");
  EXPECT_EQ(world.refusal("revise_estimate", revise_input(approved)),
            "O veículo deste orçamento pertence agora a outro cliente. Crie um novo orçamento para o proprietário atual.");
  // Ownership is restored so that the next check fails only on the inspection.
  world.exec("UPDATE vehicles SET customer_id='" + world.customer_id + "'");

  const auto other_car = world.vehicle(world.customer_id, "QWE4R56");
  // The estimate's inspection is moved to another car of the same customer.
  world.exec("UPDATE inspections SET vehicle_id='" + other_car + "' WHERE id='" + inspection + "'");
  EXPECT_EQ(world.refusal("revise_estimate", revise_input(approved)),
            "A vistoria deste orçamento pertence agora a outro veículo. Crie um novo orçamento.");
  // Neither refusal left a revision, item or event behind.
  EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace velno::test
