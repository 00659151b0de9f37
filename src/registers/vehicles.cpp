// Saving and archiving vehicles.
#include "registers/vehicles.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "registers/archive.hpp"
#include "registers/register_id.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

// The input is taken by value, so normalising it changes only this copy. A rule failure answers
// before the database is read.
Answer save_vehicle(VehicleInput input, sqlite3* db) {
  TRY(validate_vehicle(input));
  // Either a fresh UUID, so the statement below inserts, or an existing row's id, so it updates.
  const auto id = TRY(resolve_register_id(db, RegisterTable::vehicles, input.id));
  // The update sets neither created_at nor archived_at, so an update keeps both; updated_at
  // becomes the current UTC instant with milliseconds.
  TRY(db::execute(db,
                  "INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color,notes) "
                  "VALUES(?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(id) DO UPDATE SET "
                  "customer_id=excluded.customer_id,plate=excluded.plate,brand=excluded.brand,"
                  "model=excluded.model,year=excluded.year,color=excluded.color,notes=excluded.notes,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                  {id, input.customer_id, input.plate, input.brand, input.model, input.year, input.color,
                   input.notes}));
  return Json(id);
}

Answer set_vehicle_archived(const ArchiveInput& input, sqlite3* db) {
  TRY(set_archived(db, ArchiveTable::vehicles, input, "Veículo não encontrado."));
  return Json(nullptr);
}

}  // namespace velno::registers
