// The stock report's balances from the inventory's kept stock sums: the report and the
// dashboard's low-stock count follow a movement and a reservation made through the inventory
// command and a movement written by another connection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../inventory/inventory_fixture.hpp"
#include "kept_sums_support.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class StockBalances : public InventoryFixture {
 protected:
  // The product's physical, reserved and available cells in a current stock report, and the
  // dashboard's count of products below their minimum.
  std::string figures() {
    const auto [row, dashboard] =
        current_report_and_dashboard([&](std::string_view c, std::string a) { return call(c, std::move(a)); }, "stock");
    return row.value("balance_milli", "") + "/" + row.value("reserved_milli", "") + "/" +
           row.value("available_milli", "") + "/" + dashboard["portfolio"]["low_products"].dump();
  }
};

TEST_F(StockBalances, FiguresFollowEveryWriteOnAnyConnection) {
  const auto product = add_product("SKU-1", "unit", 5000);
  EXPECT_EQ(figures(), "0/0/0/1");
  stock(product, 2000);
  reserve(product, 500);
  EXPECT_EQ(figures(), "2000/500/1500/1");

  // Another connection repeats the "in" movement, twice over: the product is no longer low.
  for (const std::string again : {"'a1-'", "'a2-'"}) {
    exec_on_another_connection(
        folder_.path() / "vezivud.sqlite3",
        "INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) SELECT " +
            again + "||e.id," + again + "||e.request_id,e.command,e.entity_id,e.action,e.detail,e.employee_id,"
            "e.employee_name FROM inventory_events e JOIN inventory_movements m ON m.event_id=e.id WHERE m.kind='in';"
            "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) SELECT " + again +
            "||id,product_id,quantity_milli,kind," + again + "||event_id,notes FROM inventory_movements WHERE "
            "kind='in' AND id NOT LIKE 'a_-%'");
  }
  EXPECT_EQ(figures(), "6000/500/5500/0");
}

}  // namespace
}  // namespace velno::test
