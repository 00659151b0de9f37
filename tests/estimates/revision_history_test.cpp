// A revision's events and decisions as the loader finds them (by the sequence and row order
// every estimate command keeps) against the plain statements, which read both tables
// whole, on interleaved histories of many estimates; and the fall-backs for rows without those
// marks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "estimates/detail.hpp"
#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// "events|decisions" of a revision as the plain statements read them.
std::string whole_table_reads(EstimateWorld& world, const std::string& id) {
  std::string out;
  // Events are read by their stored sequence, in the same "a,b,...;" form that loaded() writes, so
  // the two strings compare whole.
  for (const auto& row : world.texts("SELECT sequence||','||action||','||detail||','||created_at FROM estimate_events "
                                     "WHERE revision_id='" + id + "' ORDER BY sequence")) {
    out += row + ";";
  }
  // A "|" separates the events from the decisions in both readers.
  out += "|";
  for (const auto& row : world.texts("SELECT action||','||occurred_at||','||employee_id||','||employee_name||','||"
                                     "representative||','||channel||','||notes||','||reference||','||recorded_at "
                                     "FROM estimate_decisions WHERE revision_id='" + id + "' ORDER BY recorded_at")) {
    out += row + ";";
  }
  return out;
}

// The same as the loader finds them.
std::string loaded(EstimateWorld& world, const std::string& id) {
  // The lock is held while load_estimate reads through the guard's connection, and it is released
  // when the guard leaves scope.
  auto guard = world.lock();
  const auto detail = estimates::load_estimate(guard.connection(), id);
  // A load failure yields an "err:" string, which cannot equal the table read, so it fails the
  // comparison instead of being skipped.
  if (!detail) return "err:" + detail.error();
  std::string out;
  for (const auto& e : detail->events) {
    out += std::to_string(e.sequence) + "," + e.action + "," + e.detail + "," + e.created_at + ";";
  }
  out += "|";
  for (const auto& d : detail->decisions) {
    out += d.action + "," + d.occurred_at + "," + d.employee_id + "," + d.employee_name + "," + d.representative + "," +
           d.channel + "," + d.notes + "," + d.reference + "," + d.recorded_at + ";";
  }
  return out;
}

TEST(RevisionHistory, InterleavedCommandsFindEveryEventAndDecision) {
  EstimateWorld world;
  // A fixed seed of 11 makes the 250 steps repeat identically on every run.
  std::mt19937 random(11);
  // Draws uniformly from 0 to n-1, and the caller must pass n greater than 0.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::vector<ordered_json> latest;  // the latest detail of each estimate
  for (int step = 0; step < 250; ++step) {
    const auto roll = pick(10);
    // A new estimate is created when none exists yet or on a roll of 0, one step in ten on
    // average.
    if (latest.empty() || roll == 0) {
      latest.push_back(world.ok("save_estimate", world.new_input()));
      continue;
    }
    auto& detail = latest[pick(latest.size())];
    const std::string status = detail["status"];
    ordered_json next;
    if (status == "draft") {
      // For a draft, rolls 1 to 4 resave it, 5 to 7 issue it and 8 or 9 cancel it.
      next = roll < 5   ? world.ok("save_estimate", EstimateWorld::resave(detail))
             : roll < 8 ? world.ok("act_estimate", world.action(detail, "issued"))
                        : world.ok("act_estimate", world.action(detail, "cancelled"));
    } else if (status == "issued") {
      const char* actions[] = {"approved", "refused", "cancelled"};
      // An issued revision receives one of the three decisions.
      next = world.ok("act_estimate", world.action(detail, actions[pick(3)]));
    } else {
      // Approved, refused and cancelled revisions are revised into a new draft.
      next = world.ok("revise_estimate", {{"id", detail["id"]}, {"expected_version", detail["version"]}});
    }
    if (next.is_null()) return;
    // The slot then holds the newest detail, so later steps always act on the current revision.
    detail = next;
  }
  const auto revisions = world.texts("SELECT id FROM estimate_revisions");
  // More than 40 revisions make sure that many histories were interleaved.
  ASSERT_GT(revisions.size(), 40u);
  for (const auto& id : revisions) {
    EXPECT_EQ(loaded(world, id), whole_table_reads(world, id)) << id;
  }
  // The mark the search stands on: as many events as the version, the first its creation.
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_revisions r WHERE version<>(SELECT count(*) FROM estimate_events "
                        "WHERE revision_id=r.id) OR (SELECT action FROM estimate_events WHERE revision_id=r.id ORDER BY "
                        "sequence LIMIT 1) NOT IN('created','revision_created')"),
            0);
}

TEST(RevisionHistory, RowsWithoutTheMarksAreReadWhole) {
  EstimateWorld world;
  const auto first = world.ok("save_estimate", world.new_input());
  // Another writer's revision: its events start with no creation.
  const std::string other = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The estimate and its revision are inserted by hand, without any estimate command.
  world.exec("INSERT INTO estimates(id,number) VALUES('e-other',9)");
  world.exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,valid_until,"
             "discount_kind,discount_value,version) VALUES('" + other + "','e-other',1,'" + world.customer_id + "','" +
             world.vehicle_id + "','2026-03-01','2026-03-02','fixed',0,2)");
  world.exec("INSERT INTO estimate_events(revision_id,action,detail) VALUES('" + other + "','imported','{}')");
  // A save of the other estimate lands between this revision's two events, so their sequences are
  // not adjacent.
  world.ok("save_estimate", EstimateWorld::resave(first));
  world.exec("INSERT INTO estimate_events(revision_id,action,detail) VALUES('" + other + "','cancelled','{}')");
  // A decision recorded far from its event.
  world.exec("UPDATE estimate_revisions SET status='issued',snapshot='{}' WHERE id='" + other + "'");
  world.exec("UPDATE estimate_revisions SET status='cancelled' WHERE id='" + other + "'");
  // The decision's recorded time lies years before the events around it.
  world.exec("INSERT INTO estimate_decisions(id,revision_id,action,occurred_at,employee_id,employee_name,representative,"
             "channel,recorded_at) VALUES('d-other','" + other + "','cancelled','2020-01-01T10:00','" + world.employee_id +
             "','Ana','','other','2020-01-01T10:00:00.000Z')");
  EXPECT_EQ(loaded(world, other), whole_table_reads(world, other));
  // Both the imported event and the early decision must still be found.
  EXPECT_NE(loaded(world, other).find(",imported,"), std::string::npos);
  EXPECT_NE(loaded(world, other).find("|cancelled,2020-01-01T10:00,"), std::string::npos);
  // The ordinary estimate, whose events are interleaved with these, still reads correctly.
  EXPECT_EQ(loaded(world, first["id"]), whole_table_reads(world, first["id"]));
}

}  // namespace
}  // namespace velno::test
