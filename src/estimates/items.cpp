// insert_estimate_items.
#include "estimates/items.hpp"

#include <cstdint>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"

namespace velno::estimates {

std::expected<void, std::string> insert_estimate_items(sqlite3* db, const std::string& revision_id,
                                                       const std::vector<EstimateItem>& items) {
  auto insert = TRY(db::Statement::prepare(
      db,
      "INSERT INTO estimate_items(id,revision_id,position,category,description,unit,quantity_milli,price_cents,"
      "cost_cents,notes,category_label,source_damage_id) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)"));
  for (std::size_t position = 0; position < items.size(); ++position) {
    const auto& item = items[position];
    const std::string item_id = item.id ? *item.id : new_record_id();
    insert.reset();
    insert.bind(1, item_id);
    insert.bind(2, revision_id);
    insert.bind(3, static_cast<std::int64_t>(position));
    insert.bind(4, item.category);
    insert.bind(5, item.description);
    insert.bind(6, item.unit);
    insert.bind(7, item.quantity_milli);
    insert.bind(8, item.price_cents);
    insert.bind(9, item.cost_cents);
    insert.bind(10, item.notes);
    insert.bind(11, item.category_label);
    insert.bind(12, item.source_damage_id);
    TRY(insert.step());
  }
  return {};
}

}  // namespace velno::estimates
