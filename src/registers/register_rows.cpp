// Reading single customer and vehicle records.
#include "registers/register_rows.hpp"

#include "registers/statement.hpp"

namespace velno::registers {

namespace {

Json optional_text(const Statement& row, int column) { return row.is_null(column) ? Json(nullptr) : Json(row.text(column)); }

}  // namespace

std::expected<std::optional<Json>, db::DbError> read_customer(sqlite3* db, std::string_view id) {
  auto row = Statement::prepare(db,
                                "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at "
                                "FROM customers WHERE id=?1",
                                {id});
  if (!row) return std::unexpected(std::move(row).error());
  auto found = row->step();
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::optional<Json>();
  Json customer = Json::object();
  const char* keys[] = {"id", "name", "document", "phone", "email", "address", "notes", "created_at", "updated_at"};
  for (int column = 0; column < 9; ++column) customer[keys[column]] = row->text(column);
  customer["archived_at"] = optional_text(*row, 9);
  return std::optional<Json>(std::move(customer));
}

std::expected<std::optional<Json>, db::DbError> read_vehicle(sqlite3* db, std::string_view id) {
  auto row = Statement::prepare(db,
                                "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,"
                                "archived_at FROM vehicles WHERE id=?1",
                                {id});
  if (!row) return std::unexpected(std::move(row).error());
  auto found = row->step();
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::optional<Json>();
  Json vehicle = Json::object();
  vehicle["id"] = row->text(0);
  vehicle["customer_id"] = row->text(1);
  vehicle["plate"] = row->text(2);
  vehicle["brand"] = row->text(3);
  vehicle["model"] = row->text(4);
  vehicle["year"] = row->is_null(5) ? Json(nullptr) : Json(row->integer(5));
  vehicle["color"] = row->text(6);
  vehicle["notes"] = row->text(7);
  vehicle["created_at"] = row->text(8);
  vehicle["updated_at"] = row->text(9);
  vehicle["archived_at"] = optional_text(*row, 10);
  return std::optional<Json>(std::move(vehicle));
}

}  // namespace velno::registers
