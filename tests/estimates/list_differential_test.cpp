// list_estimates against the list read the plain way (the latest revisions' ids, then the full
// loader once per id) on generated estimates: the same answer, rows and refusals alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/ids.hpp"
#include "db/statement.hpp"
#include "estimates/detail.hpp"
#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// The plain list: one loader call per latest revision, names taken from its identity.
std::string loader_per_row_list(EstimateWorld& world) {
  // The guard is held for the whole function, so the id query and every loader call use its one
  // connection.
  auto guard = world.lock();
  // This picks the latest revision of each estimate, newest created first. The id breaks ties
  // between equal instants.
  auto ids = db::Statement::prepare(
      guard.connection(),
      "SELECT id FROM estimate_revisions r WHERE revision=(SELECT MAX(revision) FROM estimate_revisions "
      "WHERE estimate_id=r.estimate_id) ORDER BY created_at DESC,id");
  if (!ids) return "prepare failed";
  std::vector<std::string> list;
  while (ids->step().value_or(false)) list.push_back(ids->text(0));
  // This gives "" when the outer or inner key is missing or the value is not a string. A snapshot
  // whose customer name is 42 therefore lists the customer as "".
  auto text_at = [](const nlohmann::json& object, const char* outer, const char* inner) -> std::string {
    if (!object.is_object() || !object.contains(outer) || !object[outer].is_object()) return "";
    const auto& value = object[outer];
    return value.contains(inner) && value[inner].is_string() ? value[inner].get<std::string>() : "";
  };
  ordered_json rows = ordered_json::array();
  for (const auto& id : list) {
    const auto detail = estimates::load_estimate(guard.connection(), id);
    // The first loader error ends the whole list with that error's text, so one broken latest
    // revision refuses the whole list.
    if (!detail) return "err:" + detail.error();
    const auto identity = nlohmann::json::parse(detail->identity);
    // The vehicle is brand, a space and model, so a snapshot without a vehicle lists " ".
    rows.push_back({{"id", detail->id},
                    {"estimate_id", detail->estimate_id},
                    {"number", detail->number},
                    {"revision", detail->revision},
                    {"status", detail->status},
                    {"customer", text_at(identity, "customer", "name")},
                    {"vehicle", text_at(identity, "vehicle", "brand") + " " + text_at(identity, "vehicle", "model")},
                    {"plate", text_at(identity, "vehicle", "plate")},
                    {"issue_date", detail->data.issue_date},
                    {"valid_until", detail->data.valid_until},
                    {"total", detail->totals.total}});
  }
  return "ok:" + rows.dump();
}

// Estimates written straight into the tables, in shapes the commands make and some they never
// do (snapshots of other writers, equal creation instants, items at the limits).
class Generated {
 public:
  // Four customers are created, each owning one vehicle. Revisions pick one of these pairs at
  // random.
  explicit Generated(EstimateWorld& world, unsigned seed) : world_(world), random_(seed) {
    for (int i = 0; i < 4; ++i) {
      const auto owner = world.customer("Cliente " + std::to_string(i));
      vehicles_.push_back({owner, world.vehicle(owner, "AAA" + std::to_string(1000 + i), "Marca" + std::to_string(i),
                                                "Modelo " + std::to_string(i))});
    }
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // One estimate of 1 to 3 revisions; every revision before the last is decided.
  void estimate(int number) {
    const auto estimate_id = new_record_id();
    world_.exec("INSERT INTO estimates(id,number) VALUES('" + estimate_id + "'," + std::to_string(number) + ")");
    const int revisions = 1 + pick(3);
    for (int r = 1; r <= revisions; ++r) {
      const auto& [customer, vehicle] = vehicles_[static_cast<std::size_t>(pick(4))];
      const auto id = new_record_id();
      const bool percent = pick(3) == 0;
      // A percent discount runs from 0 to 10000 basis points. A fixed one starts at 0.
      const auto discount = percent ? std::to_string(pick(10001)) : "0";
      world_.exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,"
                  "valid_until,discount_kind,discount_value,created_at) VALUES('" + id + "','" + estimate_id + "'," +
                  std::to_string(r) + ",'" + customer + "','" + vehicle + "','2026-03-0" + std::to_string(1 + pick(5)) +
                  "','2026-03-20','" + (percent ? "percent" : "fixed") + "'," + discount + ",'2026-03-0" +
                  std::to_string(1 + pick(3)) + "T10:00:00.000Z')");
      const int items = pick(5);
      for (int p = 0; p < items; ++p) {
        const char* categories[] = {"labor", "parts", "materials", "custom", "outsourced", "paint"};
        const auto category = std::string(categories[pick(6)]);
        world_.exec("INSERT INTO estimate_items(id,revision_id,position,category,category_label,description,unit,"
                    "quantity_milli,price_cents,cost_cents) VALUES('" + new_record_id() + "','" + id +
                    "'," + std::to_string(p) + ",'" + category + "','" + (category == "custom" ? "Extra" : "") +
                    "','Item','unit'," + std::to_string(1 + pick(5000)) + "," + std::to_string(300 + pick(100000)) +
                    "," + (pick(2) ? "NULL" : std::to_string(pick(50000))) + ")");
      }
      // The subtotal sums each line rounded half up, (quantity × price + 500) / 1000. For example
      // 1500 milli × 333 gives 500000 / 1000 = 500. The discount is that subtotal divided by 1, 2
      // or 3.
      if (!percent && pick(2)) {  // a fixed discount of up to the whole subtotal
        world_.exec("UPDATE estimate_revisions SET discount_value=(SELECT coalesce(sum((quantity_milli*price_cents+500)"
                    "/1000),0)/" + std::to_string(1 + pick(3)) + " FROM estimate_items WHERE revision_id='" + id +
                    "') WHERE id='" + id + "'");
      }
      const bool last = r == revisions;
      // Only the last revision can stay a plain draft. Earlier ones are cancelled drafts, issued,
      // or issued and then decided.
      const int fate = last ? pick(6) : 1 + pick(5);  // 0 draft, 1 cancelled draft, 2 issued, 3..5 decided
      if (fate == 0) continue;
      if (fate == 1) {
        world_.exec("UPDATE estimate_revisions SET status='cancelled' WHERE id='" + id + "'");
        continue;
      }
      // The snapshot is written at issue and stays when the status moves on to a decision.
      world_.exec("UPDATE estimate_revisions SET status='issued',snapshot=" + snapshot() + " WHERE id='" + id + "'");
      if (fate > 2) {
        const char* decided[] = {"approved", "refused", "cancelled"};
        world_.exec("UPDATE estimate_revisions SET status='" + std::string(decided[fate - 3]) + "' WHERE id='" + id + "'");
      }
    }
  }

 private:
  // A snapshot as SQL text: an identity in the commands' shape, or one of another writer.
  std::string snapshot() {
    // Three of the five draws give the commands' shape. The others give a snapshot with only
    // totals, a name that is a number without data, or a null identity.
    switch (pick(5)) {
      case 0: return R"('{"totals":{"total":1}}')";
      case 1: return R"('{"identity":{"customer":{"name":42},"vehicle":{"plate":"ZZZ9Z99"}}}')";
      case 2: return R"('{"identity":null}')";
      default: {
        const auto n = std::to_string(pick(100));
        return R"('{"identity":{"vehicle":{"model":"Modelo )" + n + R"(","plate":"PLA)" + n +
               R"(","brand":"Marca"},"customer":{"name":"Cliente \u00e9 )" + n + R"("}},"data":{}}')";
      }
    }
  }

  EstimateWorld& world_;
  std::mt19937 random_;
  std::vector<std::pair<std::string, std::string>> vehicles_;
};

// Three seeds each build 60 estimates in a fresh world and compare the command's text with the
// loader's text.
TEST(ListDifferential, SameRowsAsTheLoaderPerRevision) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    EstimateWorld world;
    Generated generated(world, seed);
    // The inserts run inside one transaction.
    world.exec("BEGIN");
    for (int number = 1; number <= 60; ++number) generated.estimate(number);
    world.exec("COMMIT");
    // The rename after the snapshots were stored shows in live drafts only. Frozen snapshots keep
    // "Cliente 1".
    world.exec("UPDATE customers SET name='Renomeado' WHERE name='Cliente 1'");
    const auto answer = world.call("list_estimates");
    ASSERT_TRUE(answer.starts_with("ok:[{")) << answer.substr(0, 300);
    EXPECT_EQ(answer, loader_per_row_list(world)) << "seed " << seed;
    // Read again after the drafts' items changed, then after a draft was cancelled: the sums kept
    // for revisions past draft stay, the others are summed again.
    world.exec("UPDATE estimate_items SET price_cents=price_cents+7 WHERE revision_id IN (SELECT id FROM "
               "estimate_revisions WHERE status='draft')");
    EXPECT_EQ(world.call("list_estimates"), loader_per_row_list(world)) << "seed " << seed << ", drafts changed";
    world.exec("UPDATE estimate_items SET price_cents=price_cents+5 WHERE revision_id IN (SELECT id FROM "
               "estimate_revisions WHERE status='draft')");
    world.exec("UPDATE estimate_revisions SET status='cancelled' WHERE status='draft'");
    EXPECT_EQ(world.call("list_estimates"), loader_per_row_list(world)) << "seed " << seed << ", drafts cancelled";
  }
}

// A draft revision with one item, written straight into the tables.
void add_revision(EstimateWorld& world, const std::string& id, const std::string& estimate, int revision,
                  const std::string& quantity_milli, const std::string& price_cents) {
  world.exec("INSERT INTO estimate_revisions(id,estimate_id,revision,customer_id,vehicle_id,issue_date,valid_until,"
             "discount_kind,discount_value) VALUES('" + id + "','" + estimate + "'," + std::to_string(revision) + ",'" +
             world.customer_id + "','" + world.vehicle_id + "','2026-03-01','2026-03-02','fixed',0)");
  world.exec("INSERT INTO estimate_items(id,revision_id,position,category,description,unit,quantity_milli,price_cents) "
             "VALUES('" + id + "-i','" + id + "',0,'parts','x','unit'," + quantity_milli + "," + price_cents + ")");
}

// Each case breaks one revision in one way, and the list must refuse with exactly the loader's
// text.
TEST(ListDifferential, SameRefusals) {
  // A world of one draft and one issued revision, each with one item, broken in one way.
  const std::string draft = "d0000000-0000-4000-8000-000000000000";
  const std::string issued = "50000000-0000-4000-8000-000000000000";
  struct Case {
    const char* name;
    std::string sql;
  } cases[] = {
      {"a line past the limit",
       "UPDATE estimate_items SET quantity_milli=1000000000,price_cents=9000000000000 WHERE revision_id='" + draft + "'"},
      {"lines summing past the limit",
       "UPDATE estimate_items SET quantity_milli=1000,price_cents=9000000000000 WHERE revision_id='" + draft + "';"
       "INSERT INTO estimate_items(id,revision_id,position,category,description,unit,quantity_milli,price_cents) "
       "VALUES('extra','" + draft + "',1,'parts','x','unit',1000,1)"},
      {"a cost past the limit",
       "UPDATE estimate_items SET quantity_milli=2000,cost_cents=9000000000000 WHERE revision_id='" + draft + "'"},
      {"a discount above the subtotal", "UPDATE estimate_revisions SET discount_value=999999 WHERE id='" + draft + "'"},
      {"no workshop row", "PRAGMA foreign_keys=OFF; DELETE FROM workshop; PRAGMA foreign_keys=ON;"},
      {"a revision id that is no identifier", "UPDATE estimate_revisions SET discount_value=0 WHERE id='" + draft + "'"},
  };
  // Each case runs in a fresh world, so no break carries over to the next one.
  for (const auto& c : cases) {
    EstimateWorld world;
    // The last case breaks nothing with its SQL. Its break is the draft's id "rascunho", chosen
    // here.
    const bool bad_id = std::string_view(c.name).starts_with("a revision id");
    const std::string draft_id = bad_id ? "rascunho" : draft;
    world.exec("INSERT INTO estimates(id,number) VALUES('e1',1),('e2',2)");
    add_revision(world, draft_id, "e1", 1, "1000", "100");
    add_revision(world, issued, "e2", 1, "1000", "100");
    world.exec(c.sql);
    // The issued revision gets an empty snapshot after the case's SQL, so it is still listed from
    // that snapshot.
    world.exec("UPDATE estimate_revisions SET status='issued',snapshot='{}' WHERE id='" + issued + "'");
    const auto answer = world.call("list_estimates");
    EXPECT_TRUE(answer.starts_with("err:")) << c.name << ": " << answer;
    EXPECT_EQ(answer, loader_per_row_list(world)) << c.name;
  }
  // Only the latest revision counts: a broken earlier one lists.
  EstimateWorld world;
  world.exec("INSERT INTO estimates(id,number) VALUES('e1',1)");
  // Revision 1 is past the limit and then cancelled. Revision 2 is valid and is the only latest
  // one, so the list must succeed.
  add_revision(world, draft, "e1", 1, "1000000000", "9000000000000");
  world.exec("UPDATE estimate_revisions SET status='cancelled' WHERE id='" + draft + "'");
  add_revision(world, issued, "e1", 2, "1000", "100");
  EXPECT_EQ(world.call("list_estimates"), loader_per_row_list(world));
}

}  // namespace
}  // namespace velno::test
