// Reading single customer and vehicle records.
#include "registers/register_rows.hpp"

#include "common/expected.hpp"
#include "db/register_rows.hpp"

namespace velno::registers {

namespace {

template <typename Value>
Json optional_json(const std::optional<Value>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::expected<std::optional<Json>, db::DbError> read_customer(sqlite3* db, std::string_view id) {
  const auto row = TRY(db::find_customer_row(db, id));
  if (!row) return std::optional<Json>();
  Json customer = Json::object();
  customer["id"] = row->id;
  customer["name"] = row->name;
  customer["document"] = row->document;
  customer["phone"] = row->phone;
  customer["email"] = row->email;
  customer["address"] = row->address;
  customer["notes"] = row->notes;
  customer["created_at"] = row->created_at;
  customer["updated_at"] = row->updated_at;
  customer["archived_at"] = optional_json(row->archived_at);
  return std::optional<Json>(std::move(customer));
}

std::expected<std::optional<Json>, db::DbError> read_vehicle(sqlite3* db, std::string_view id) {
  const auto row = TRY(db::find_vehicle_row(db, id));
  if (!row) return std::optional<Json>();
  Json vehicle = Json::object();
  vehicle["id"] = row->id;
  vehicle["customer_id"] = row->customer_id;
  vehicle["plate"] = row->plate;
  vehicle["brand"] = row->brand;
  vehicle["model"] = row->model;
  vehicle["year"] = optional_json(row->year);
  vehicle["color"] = row->color;
  vehicle["notes"] = row->notes;
  vehicle["created_at"] = row->created_at;
  vehicle["updated_at"] = row->updated_at;
  vehicle["archived_at"] = optional_json(row->archived_at);
  return std::optional<Json>(std::move(vehicle));
}

}  // namespace velno::registers
