// Item rows of a draft: inserted in list order, or brought to a new list in place.
#include "estimates/items.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "estimates/totals.hpp"

namespace velno::estimates {
namespace {

constexpr std::size_t kPositions = kMaxEstimateItems;  // the table's positions are 0 to 199

constexpr auto kInsertItem =
    "INSERT INTO estimate_items(id,revision_id,position,category,description,unit,quantity_milli,price_cents,"
    "cost_cents,notes,category_label,source_damage_id) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";
constexpr auto kUpdateItem =
    "UPDATE estimate_items SET position=?2,category=?3,description=?4,unit=?5,quantity_milli=?6,price_cents=?7,"
    "cost_cents=?8,notes=?9,category_label=?10,source_damage_id=?11 WHERE id=?1";

// Binds the item's columns from `first` on, in the order of kInsertItem's ?4…?12.
void bind_content(db::Statement& statement, int first, const EstimateItem& item) {
  statement.bind(first, item.category);
  statement.bind(first + 1, item.description);
  statement.bind(first + 2, item.unit);
  statement.bind(first + 3, item.quantity_milli);
  statement.bind(first + 4, item.price_cents);
  statement.bind(first + 5, item.cost_cents);
  statement.bind(first + 6, item.notes);
  statement.bind(first + 7, item.category_label);
  statement.bind(first + 8, item.source_damage_id);
}

std::expected<void, db::DbError> insert_item(db::Statement& insert, const std::string& item_id,
                                             const std::string& revision_id, std::size_t position,
                                             const EstimateItem& item) {
  insert.reset();
  insert.bind(1, item_id);
  insert.bind(2, revision_id);
  insert.bind(3, static_cast<std::int64_t>(position));
  bind_content(insert, 4, item);
  TRY(insert.step());
  return {};
}

// A stored item of the draft as the new list finds it.
struct StoredItem {
  std::size_t position = 0;
  std::optional<std::string> source_damage_id;
  std::optional<std::size_t> target;  // its place in the new list; none when it leaves
};

std::expected<std::unordered_map<std::string, StoredItem>, db::DbError> stored_items(sqlite3* db,
                                                                                     const std::string& revision_id) {
  auto rows = TRY(db::Statement::prepare(db, "SELECT id,position,source_damage_id FROM estimate_items WHERE revision_id=?1",
                                         {revision_id}));
  std::unordered_map<std::string, StoredItem> stored;
  while (TRY(rows.step())) {
    stored.emplace(rows.text(0), StoredItem{static_cast<std::size_t>(rows.integer(1)), rows.optional_text(2), {}});
  }
  return stored;
}

}  // namespace

std::expected<void, std::string> insert_estimate_items(sqlite3* db, const std::string& revision_id,
                                                       const std::vector<EstimateItem>& items) {
  auto insert = TRY(db::Statement::prepare(db, kInsertItem));
  for (std::size_t position = 0; position < items.size(); ++position) {
    const auto& item = items[position];
    TRY(insert_item(insert, item.id ? *item.id : new_record_id(), revision_id, position, items[position]));
  }
  return {};
}

std::expected<void, std::string> replace_estimate_items(sqlite3* db, const std::string& revision_id,
                                                        const std::vector<EstimateItem>& items) {
  auto stored = TRY(stored_items(db, revision_id));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].id) continue;
    if (const auto found = stored.find(*items[i].id); found != stored.end()) found->second.target = i;
  }

  // Lines that leave are deleted, and lines whose source damage changes let go of it first, so
  // that two lines trading damages never meet in the one-item-per-damage index.
  auto remove = TRY(db::Statement::prepare(db, "DELETE FROM estimate_items WHERE id=?1"));
  auto release = TRY(db::Statement::prepare(db, "UPDATE estimate_items SET source_damage_id=NULL WHERE id=?1"));
  std::array<const std::string*, kPositions> holder{};  // which kept line holds each position now
  for (auto& [id, item] : stored) {
    if (!item.target) {
      remove.reset();
      remove.bind(1, id);
      TRY(remove.step());
      continue;
    }
    holder[item.position] = &id;
    if (item.source_damage_id && item.source_damage_id != items[*item.target].source_damage_id) {
      release.reset();
      release.bind(1, id);
      TRY(release.step());
    }
  }

  // Kept lines move to their places one free place at a time (a position is unique within the
  // revision at every step); a cycle of moves parks one line on a free place first. Only when
  // all 200 places are taken by lines trading places is one line deleted and inserted again.
  auto update = TRY(db::Statement::prepare(db, kUpdateItem));
  auto park = TRY(db::Statement::prepare(db, "UPDATE estimate_items SET position=?2 WHERE id=?1"));
  std::vector<std::pair<const std::string*, std::size_t>> evicted;
  std::vector<std::pair<const std::string*, StoredItem*>> pending;
  for (auto& [id, item] : stored) {
    if (item.target) pending.emplace_back(&id, &item);
  }
  while (!pending.empty()) {
    bool moved = false;
    for (auto it = pending.begin(); it != pending.end();) {
      auto& [id, item] = *it;
      const std::size_t target = *item->target;
      if (holder[target] != nullptr && holder[target] != id) {
        ++it;
        continue;
      }
      holder[item->position] = nullptr;
      holder[target] = id;
      update.reset();
      update.bind(1, *id);
      update.bind(2, static_cast<std::int64_t>(target));
      bind_content(update, 3, items[target]);
      TRY(update.step());
      it = pending.erase(it);
      moved = true;
    }
    if (moved || pending.empty()) continue;
    auto& [id, item] = pending.front();
    std::size_t free = 0;
    while (free < kPositions && holder[free] != nullptr) ++free;
    holder[item->position] = nullptr;
    if (free == kPositions) {
      remove.reset();
      remove.bind(1, *id);
      TRY(remove.step());
      evicted.emplace_back(id, *item->target);
      pending.erase(pending.begin());
      continue;
    }
    park.reset();
    park.bind(1, *id);
    park.bind(2, static_cast<std::int64_t>(free));
    TRY(park.step());
    holder[free] = id;
    item->position = free;
  }

  auto insert = TRY(db::Statement::prepare(db, kInsertItem));
  for (const auto& [id, target] : evicted) TRY(insert_item(insert, *id, revision_id, target, items[target]));
  for (std::size_t position = 0; position < items.size(); ++position) {
    const auto& item = items[position];
    if (item.id && stored.contains(*item.id)) continue;
    TRY(insert_item(insert, item.id ? *item.id : new_record_id(), revision_id, position, item));
  }
  return {};
}

}  // namespace velno::estimates
