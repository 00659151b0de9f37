// The stock report's balances from the inventory's kept stock sums: the report and the
// dashboard's low-stock count follow a movement and a reservation made through the inventory
// command and a movement written by another connection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class StockBalances : public InventoryFixture {
 protected:
  // The product's physical, reserved and available cells in a current stock report, and the
  // dashboard's count of products below their minimum.
  std::string figures() {
    const auto report = call("load_report", R"({"input":{"kind":"stock","from":"2020-01-01","until":"2020-01-01",)"
                                            R"("current":true}})");
    const auto dashboard = call("load_operations_dashboard", R"({"input":{"from":"2020-01-01","until":"2020-01-01"}})");
    if (!report.starts_with("ok:") || !dashboard.starts_with("ok:")) return report + " " + dashboard;
    const auto row = json::parse(report.substr(3))["rows"].at(0);
    return row["balance_milli"].get<std::string>() + "/" + row["reserved_milli"].get<std::string>() + "/" +
           row["available_milli"].get<std::string>() + "/" +
           json::parse(dashboard.substr(3))["portfolio"]["low_products"].dump();
  }
};

TEST_F(StockBalances, FiguresFollowEveryWriteOnAnyConnection) {
  const auto product = add_product("SKU-1", "unit", 5000);
  EXPECT_EQ(figures(), "0/0/0/1");
  stock(product, 2000);
  reserve(product, 500);
  EXPECT_EQ(figures(), "2000/500/1500/1");

  // Another connection repeats the "in" movement, twice over: the product is no longer low.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.path() / "vezivud.sqlite3").c_str(), &other), SQLITE_OK);
  for (const auto* again : {"a1-", "a2-"}) {
    const std::string prefix = std::string("'") + again + "'";
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(other,
                           ("INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
                            "employee_name) SELECT " + prefix + "||e.id," + prefix + "||e.request_id,e.command,"
                            "e.entity_id,e.action,e.detail,e.employee_id,e.employee_name FROM inventory_events e JOIN "
                            "inventory_movements m ON m.event_id=e.id WHERE m.kind='in';"
                            "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) SELECT " +
                            prefix + "||id,product_id,quantity_milli,kind," + prefix + "||event_id,notes FROM "
                            "inventory_movements WHERE kind='in' AND id NOT LIKE 'a_-%'")
                               .c_str(),
                           nullptr, nullptr, &message),
              SQLITE_OK)
        << message;
    sqlite3_free(message);
  }
  sqlite3_close(other);
  EXPECT_EQ(figures(), "6000/500/5500/0");
}

}  // namespace
}  // namespace velno::test
