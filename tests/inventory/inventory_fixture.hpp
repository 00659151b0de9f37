// The inventory commands through the real dispatcher on a database migrated as start-up does,
// with a small world of fixture rows: two employees (one archived), a customer and vehicle, and
// service orders with material lines written straight into their tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "db/lock.hpp"

namespace velno::test {

using nlohmann::json;

// Fixed identifiers of the fixture rows.
inline constexpr auto kStockClerk = "0a000000-0000-4000-8000-000000000001";      // "Ana Souza", active
inline constexpr auto kArchivedStockClerk = "0a000000-0000-4000-8000-000000000002";
inline constexpr auto kOpenOrder = "0b000000-0000-4000-8000-000000000001";       // number 1, open
inline constexpr auto kOtherOrder = "0b000000-0000-4000-8000-000000000002";      // number 2, in_progress
inline constexpr auto kUnitMaterial = "0c000000-0000-4000-8000-000000000001";    // of kOpenOrder, "unit"
inline constexpr auto kLiterMaterial = "0c000000-0000-4000-8000-000000000002";   // of kOpenOrder, "liter"
inline constexpr auto kOtherMaterial = "0c000000-0000-4000-8000-000000000003";   // of kOtherOrder, "unit"

class InventoryFixture : public ::testing::Test {
 protected:
  InventoryFixture();

  // "ok:<json>" or "err:<text>" of one call with the given arguments text.
  std::string call(std::string_view command, std::string args);
  // The answer of a call that must resolve, parsed; a refusal fails the test and gives null.
  json ok(std::string_view command, const json& input);
  // The refusal of a call that must be refused; a resolution fails the test and gives "".
  std::string err(std::string_view command, const json& input);

  // An InventoryCommand with a fresh request id and the active employee.
  json envelope(std::string_view action, std::optional<std::string> entity, std::optional<std::int64_t> version,
                json payload);
  // change_inventory with that envelope: the answer, or "err:<text>" as a JSON string.
  json change(std::string_view action, std::optional<std::string> entity, std::optional<std::int64_t> version,
              json payload);
  // The sentence of a change that must be refused.
  std::string refused(std::string_view action, std::optional<std::string> entity, std::optional<std::int64_t> version,
                      json payload);

  // Direct SQL on the fixture's connection, between calls.
  void exec(const std::string& sql);
  std::string scalar(const std::string& sql);
  std::int64_t number(const std::string& sql);

  // Helpers that go through change_inventory and answer the id of what they made.
  std::string add_product(std::string_view sku, std::string_view unit = "unit", std::int64_t minimum = 0);
  std::string add_supplier(std::string_view name, std::string_view document = "");
  // An "in" movement of `quantity` thousandths.
  void stock(const std::string& product, std::int64_t quantity);
  std::int64_t version_of(std::string_view table, const std::string& id);
  // A reservation of `quantity` of the product for kOpenOrder (material as given).
  std::string reserve(const std::string& product, std::int64_t quantity,
                      std::optional<std::string> material = std::string(kUnitMaterial));
  // Moves an order to "completed" (with a completed task) or "cancelled" by direct SQL.
  void close_order(std::string_view order, std::string_view status);

  // The product's row of the working set.
  json product_row(const std::string& id);

  TempFolder folder_;
  std::shared_ptr<db::Database> database_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  int requests_ = 0;
};

// A request id of its own for each call: a version-4 form with a counter.
inline std::string request_id(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "0d000000-0000-4000-8000-%012d", n);
  return text;
}

inline InventoryFixture::InventoryFixture() {
  auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
  if (!opened) {
    ADD_FAILURE() << opened.error();
    return;
  }
  database_ = std::make_shared<db::Database>(std::move(*opened));
  states_->manage(database_);
  dispatcher_ = std::make_unique<bridge::Dispatcher>(states_, app::register_commands, 1);
  exec(std::string("INSERT INTO employees(id,name) VALUES('") + kStockClerk + "','Ana Souza'),('" +
       kArchivedStockClerk + "','Bruno Lima');"
       "UPDATE employees SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='" + kArchivedStockClerk + "';"
       "INSERT INTO customers(id,name) VALUES('c1','Cliente');"
       "INSERT INTO vehicles(id,customer_id,plate,brand,model) VALUES('v1','c1','ABC1234','Fiat','Uno');"
       "INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity,status) "
       "VALUES('" + kOpenOrder + "',1,'so-1','{}','c1','v1','{}','open'),('" + kOtherOrder +
       "',2,'so-2','{}','c1','v1','{}','in_progress');"
       "INSERT INTO service_order_materials(id,order_id,description,quantity_milli,unit,status) VALUES"
       "('" + kUnitMaterial + "','" + kOpenOrder + "','Pastilha dianteira',1000,'unit','planned'),"
       "('" + kLiterMaterial + "','" + kOpenOrder + "','Óleo do motor',1000,'liter','planned'),"
       "('" + kOtherMaterial + "','" + kOtherOrder + "','Filtro de ar',1000,'unit','planned');");
}

inline std::string InventoryFixture::call(std::string_view command, std::string args) {
  std::optional<bridge::Answer> answer;
  dispatcher_->dispatch({}, command, bridge::CallArguments{std::move(args)}, [&](bridge::Answer a) { answer = std::move(a); });
  if (!answer) return "no answer";
  return (answer->resolved ? "ok:" : "err:") + answer->text;
}

inline json InventoryFixture::ok(std::string_view command, const json& input) {
  const auto answer = call(command, json{{"input", input}}.dump());
  if (!answer.starts_with("ok:")) {
    ADD_FAILURE() << command << " " << input.dump() << " -> " << answer;
    return nullptr;
  }
  return json::parse(answer.substr(3));
}

inline std::string InventoryFixture::err(std::string_view command, const json& input) {
  const auto answer = call(command, json{{"input", input}}.dump());
  if (!answer.starts_with("err:")) {
    ADD_FAILURE() << command << " " << input.dump() << " -> " << answer.substr(0, 300);
    return "";
  }
  return answer.substr(4);
}

inline json InventoryFixture::envelope(std::string_view action, std::optional<std::string> entity,
                                std::optional<std::int64_t> version, json payload) {
  return json{{"request_id", request_id(++requests_)},
              {"employee_id", kStockClerk},
              {"action", action},
              {"entity_id", entity ? json(*entity) : json(nullptr)},
              {"expected_version", version ? json(*version) : json(nullptr)},
              {"payload", std::move(payload)}};
}

inline json InventoryFixture::change(std::string_view action, std::optional<std::string> entity,
                              std::optional<std::int64_t> version, json payload) {
  const auto answer = call("change_inventory", json{{"input", envelope(action, entity, version, payload)}}.dump());
  if (!answer.starts_with("ok:")) return json("err:" + answer.substr(4));
  return json::parse(answer.substr(3));
}

inline std::string InventoryFixture::refused(std::string_view action, std::optional<std::string> entity,
                                      std::optional<std::int64_t> version, json payload) {
  const auto answer = change(action, std::move(entity), version, std::move(payload));
  if (!answer.is_string()) {
    ADD_FAILURE() << action << " was applied";
    return "";
  }
  return answer.get<std::string>().substr(4);
}

inline void InventoryFixture::exec(const std::string& sql) {
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard) << guard.error();
  char* message = nullptr;
  if (sqlite3_exec(guard->connection(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << (message ? message : "?") << " in " << sql;
  }
  sqlite3_free(message);
}

inline std::string InventoryFixture::scalar(const std::string& sql) {
  auto guard = db::lock_database(*database_);
  if (!guard) return "";
  return RawDb::query_rows(guard->connection(), sql);
}

inline std::int64_t InventoryFixture::number(const std::string& sql) { return std::stoll(scalar(sql)); }

inline std::string InventoryFixture::add_product(std::string_view sku, std::string_view unit, std::int64_t minimum) {
  const auto answer =
      change("product_save", std::nullopt, std::nullopt,
             {{"sku", sku}, {"name", "Produto " + std::string(sku)}, {"unit", unit}, {"minimum_milli", minimum}});
  EXPECT_TRUE(answer.is_object()) << answer;
  return answer.is_object() ? answer["changed_id"].get<std::string>() : "";
}

inline std::string InventoryFixture::add_supplier(std::string_view name, std::string_view document) {
  const auto answer = change("supplier_save", std::nullopt, std::nullopt,
                             {{"name", name}, {"document", document}, {"phone", ""}, {"email", ""}, {"address", ""},
                              {"notes", ""}});
  EXPECT_TRUE(answer.is_object()) << answer;
  return answer.is_object() ? answer["changed_id"].get<std::string>() : "";
}

inline std::int64_t InventoryFixture::version_of(std::string_view table, const std::string& id) {
  return number("SELECT version FROM " + std::string(table) + " WHERE id='" + id + "'");
}

inline void InventoryFixture::stock(const std::string& product, std::int64_t quantity) {
  const auto answer = change("movement_create", product, version_of("inventory_products", product),
                             {{"kind", "in"}, {"quantity_milli", quantity}, {"notes", "Entrada de teste"}});
  EXPECT_TRUE(answer.is_object()) << answer;
}

inline std::string InventoryFixture::reserve(const std::string& product, std::int64_t quantity,
                                      std::optional<std::string> material) {
  const auto answer =
      change("reservation_create", product, version_of("inventory_products", product),
             {{"order_id", kOpenOrder}, {"material_id", material ? json(*material) : json(nullptr)},
              {"quantity_milli", quantity}, {"notes", "Reserva de teste"}});
  EXPECT_TRUE(answer.is_object()) << answer;
  return answer.is_object() ? answer["changed_id"].get<std::string>() : "";
}

inline void InventoryFixture::close_order(std::string_view order, std::string_view status) {
  const std::string id(order);
  if (status == "completed") {
    exec("INSERT INTO service_order_tasks(id,order_id,description,specialty,priority,status,completed_at) VALUES('t-" +
         id + "','" + id + "','Troca','mechanical','normal','pending',NULL);"
         "UPDATE service_order_tasks SET status='in_progress' WHERE id='t-" + id + "';"
         "UPDATE service_order_tasks SET status='completed',completed_at='2026-01-01T00:00:00.000Z' WHERE id='t-" +
         id + "';");
    if (scalar("SELECT status FROM service_orders WHERE id='" + id + "'") == "open") {
      exec("UPDATE service_orders SET status='in_progress' WHERE id='" + id + "'");
    }
  }
  exec("UPDATE service_orders SET status='" + std::string(status) + "' WHERE id='" + id + "'");
}

inline json InventoryFixture::product_row(const std::string& id) {
  const auto workspace = ok("load_inventory", json::object());
  for (const auto& product : workspace["products"]) {
    if (product["id"] == id) return product;
  }
  ADD_FAILURE() << "product " << id << " not in the working set";
  return nullptr;
}

}  // namespace velno::test
