// Saving a draft's items in place against the plain statements (delete every item of the draft,
// insert the list) on generated edits: the same rows, lines sent without an id aside from the
// id each one gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// Each item becomes one text with its columns joined by '|'. A NULL cost or damage shows as '-',
// so it differs from an empty text. The query stops at the opening quote, so callers append the
// revision id and "' ORDER BY position".
constexpr auto kRowsSql =
    "SELECT id||'|'||position||'|'||category||'|'||description||'|'||unit||'|'||quantity_milli||'|'||price_cents||'|'||"
    "coalesce(cost_cents,'-')||'|'||notes||'|'||category_label||'|'||coalesce(source_damage_id,'-') "
    "FROM estimate_items WHERE revision_id='";

// This turns a JSON value into an SQL literal: null gives NULL, a number gives its dump, and a
// string is single-quoted with each quote doubled, so O'Neil becomes 'O''Neil'.
std::string quoted(const ordered_json& value) {
  if (value.is_null()) return "NULL";
  if (value.is_number()) return value.dump();
  std::string text = value.get<std::string>(), out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The rows the plain statements leave, read inside a transaction that is then undone.
std::vector<std::string> delete_and_insert_rows(EstimateWorld& world, const std::string& revision, const ordered_json& items) {
  // The delete and the inserts run in one transaction that is rolled back after the read, so the
  // draft is left as the last save made it.
  std::string sql = "BEGIN; DELETE FROM estimate_items WHERE revision_id='" + revision + "';";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    sql += "INSERT INTO estimate_items(id,revision_id,position,category,description,unit,quantity_milli,price_cents,"
           "cost_cents,notes,category_label,source_damage_id) VALUES(" +
           (item.contains("id") ? quoted(item["id"]) : "'new-" + std::to_string(i) + "'") + ",'" + revision + "'," +
           std::to_string(i) + "," + quoted(item["category"]) + "," + quoted(item["description"]) + "," +
           quoted(item["unit"]) + "," + quoted(item["quantity_milli"]) + "," + quoted(item["price_cents"]) + "," +
           quoted(item["cost_cents"]) + "," + quoted(item["notes"]) + "," + quoted(item["category_label"]) + "," +
           quoted(item.value("source_damage_id", ordered_json())) + ");";
  }
  // A line without an id is inserted as 'new-<index>'. without_id drops that id from the
  // comparison.
  world.exec(sql);
  auto rows = world.texts(kRowsSql + revision + "' ORDER BY position");
  world.exec("ROLLBACK");
  return rows;
}

// A row without its id, for lines that were sent without one.
std::string without_id(const std::string& row) { return row.substr(row.find('|')); }

TEST(ItemRowsDifferential, InPlaceSavesLeaveTheRowsOfDeleteAndInsert) {
  EstimateWorld world;
  const auto inspection = world.inspection(world.vehicle_id);
  std::vector<std::string> damages;
  for (int i = 0; i < 4; ++i) damages.push_back(world.damage(inspection, "Avaria " + std::to_string(i)));
  // The fixed seed makes the forty edits the same on every run.
  std::mt19937 random(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  auto input = world.new_input();
  input["inspection_id"] = inspection;
  auto detail = world.ok("save_estimate", input);
  for (int step = 0; step < 40; ++step) {
    auto data = EstimateWorld::resave(detail);
    auto items = data["items"];
    std::shuffle(items.begin(), items.end(), random);
    // A third of the time one line is removed at a random place.
    if (!items.empty() && pick(3) == 0) items.erase(items.begin() + pick(static_cast<int>(items.size())));
    // The first step adds 12 lines and later steps add 0 to 3, never past 20 lines in all.
    const int added = step == 0 ? 12 : pick(4);
    for (int i = 0; i < added && items.size() < 20; ++i) {
      items.insert(items.begin() + pick(static_cast<int>(items.size()) + 1),
                   world.item("Nova " + std::to_string(step) + "-" + std::to_string(i), 1000 + pick(900), pick(99999)));
    }
    // Damages dealt anew among the lines (each at most once), so that lines trade them.
    std::vector<std::string> pool = damages;
    std::shuffle(pool.begin(), pool.end(), random);
    // Every line loses its id and its damage first, so damages can move from one line to another.
    for (auto& item : items) {
      item.erase("id");
      item["source_damage_id"] = nullptr;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!pool.empty() && pick(3) == 0) {
        items[i]["source_damage_id"] = pool.back();
        pool.pop_back();
      }
      if (pick(4) == 0) items[i]["price_cents"] = pick(50000);
      if (pick(5) == 0) items[i]["notes"] = "nota " + std::to_string(step);
    }
    // Ids as the page keeps them: lines it had keep theirs (matched by description).
    for (auto& item : items) {
      for (const auto& old : detail["data"]["items"]) {
        if (old["description"] == item["description"]) item["id"] = old["id"];
      }
    }
    data["items"] = items;
    // The expected rows are computed before the real save, from the same items sent in the same
    // order.
    const auto expected = delete_and_insert_rows(world, detail["id"], items);
    detail = world.ok("save_estimate", data);
    const auto rows = world.texts(kRowsSql + detail["id"].get<std::string>() + "' ORDER BY position");
    ASSERT_EQ(rows.size(), expected.size()) << "step " << step;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Lines sent with an id must match the whole row. For the others only the id, which the
      // command chooses, is left out of the comparison.
      if (items[i].contains("id")) {
        EXPECT_EQ(rows[i], expected[i]) << "step " << step;
      } else {
        EXPECT_EQ(without_id(rows[i]), without_id(expected[i])) << "step " << step;
      }
    }
  }
}

// Rotating 200 lines by one moves every line to a new position. The full rows, ids included, are
// compared, so each line must keep its id while every position changes.
TEST(ItemRowsDifferential, TwoHundredLinesTradingPlaces) {
  EstimateWorld world;
  auto input = world.new_input();
  input["items"] = ordered_json::array();
  for (int i = 0; i < 200; ++i) input["items"].push_back(world.item("Linha " + std::to_string(i), 1000, i));
  const auto detail = world.ok("save_estimate", input);
  auto data = EstimateWorld::resave(detail);
  std::rotate(data["items"].begin(), data["items"].begin() + 1, data["items"].end());
  const auto expected = delete_and_insert_rows(world, detail["id"], data["items"]);
  world.ok("save_estimate", data);
  EXPECT_EQ(world.texts(kRowsSql + detail["id"].get<std::string>() + "' ORDER BY position"), expected);
}

}  // namespace
}  // namespace velno::test
