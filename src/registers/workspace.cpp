// Reading the whole register for the page.
#include "registers/workspace.hpp"

#include "db/database.hpp"
#include "registers/statement.hpp"
#include "registers/unicode_text.hpp"
#include "registers/workshop.hpp"
#include "registers/workshop_json.hpp"

namespace velno::registers {

namespace {

Json optional_text_value(const Statement& row, int column) {
  return row.is_null(column) ? Json(nullptr) : Json(row.text(column));
}

std::expected<Json, db::DbError> read_customers(sqlite3* db) {
  auto rows = Statement::prepare(db,
                                 "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at "
                                 "FROM customers ORDER BY name COLLATE NOCASE,id");
  if (!rows) return std::unexpected(std::move(rows).error());
  Json customers = Json::array();
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) break;
    Json customer = Json::object();
    customer["id"] = rows->text(0);
    customer["name"] = rows->text(1);
    customer["document"] = rows->text(2);
    customer["phone"] = rows->text(3);
    customer["email"] = rows->text(4);
    customer["address"] = rows->text(5);
    customer["notes"] = rows->text(6);
    customer["created_at"] = rows->text(7);
    customer["updated_at"] = rows->text(8);
    customer["archived_at"] = optional_text_value(*rows, 9);
    customers.push_back(std::move(customer));
  }
  return customers;
}

std::expected<Json, db::DbError> read_vehicles(sqlite3* db) {
  auto rows = Statement::prepare(db,
                                 "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,"
                                 "archived_at FROM vehicles ORDER BY created_at DESC,id");
  if (!rows) return std::unexpected(std::move(rows).error());
  Json vehicles = Json::array();
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) break;
    Json vehicle = Json::object();
    vehicle["id"] = rows->text(0);
    vehicle["customer_id"] = rows->text(1);
    vehicle["plate"] = rows->text(2);
    vehicle["brand"] = rows->text(3);
    vehicle["model"] = rows->text(4);
    vehicle["year"] = rows->is_null(5) ? Json(nullptr) : Json(rows->integer(5));
    vehicle["color"] = rows->text(6);
    vehicle["notes"] = rows->text(7);
    vehicle["created_at"] = rows->text(8);
    vehicle["updated_at"] = rows->text(9);
    vehicle["archived_at"] = optional_text_value(*rows, 10);
    vehicles.push_back(std::move(vehicle));
  }
  return vehicles;
}

std::expected<Json, db::DbError> read_snapshot(sqlite3* db) {
  auto transaction = Transaction::begin(db, Transaction::Kind::deferred);
  if (!transaction) return std::unexpected(std::move(transaction).error());
  auto workshop = read_workshop(db);
  if (!workshop) return std::unexpected(std::move(workshop).error());
  auto customers = read_customers(db);
  if (!customers) return std::unexpected(std::move(customers).error());
  auto vehicles = read_vehicles(db);
  if (!vehicles) return std::unexpected(std::move(vehicles).error());
  auto version = db::read_schema_version(db);
  if (!version) return std::unexpected(std::move(version).error());
  if (auto committed = transaction->commit(); !committed) return std::unexpected(std::move(committed).error());

  Json snapshot = Json::object();
  snapshot["workshop"] = serialize_workshop(*workshop);
  snapshot["customers"] = std::move(*customers);
  snapshot["vehicles"] = std::move(*vehicles);
  snapshot["schema_version"] = *version;
  return snapshot;
}

}  // namespace

Answer load_workspace(sqlite3* db, const std::filesystem::path& database_path) {
  auto snapshot = read_snapshot(db);
  if (!snapshot) return std::unexpected(db::db_error_message(std::move(snapshot).error()));
  // On Linux a path is bytes: those that are not UTF-8 become U+FFFD.
  (*snapshot)["database_path"] = replace_invalid_utf8(database_path.native());
  return std::move(*snapshot);
}

}  // namespace velno::registers
