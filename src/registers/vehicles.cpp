// Saving and archiving vehicles.
#include "registers/vehicles.hpp"

#include "common/ids.hpp"
#include "registers/register_id.hpp"
#include "registers/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

Answer save_vehicle(sqlite3* db, VehicleInput input) {
  if (auto ok = validate_vehicle(input); !ok) return std::unexpected(std::move(ok).error());
  auto id = resolve_register_id(db, RegisterTable::vehicles, input.id);
  if (!id) return std::unexpected(std::move(id).error());
  const SqlValue year = input.year ? SqlValue(std::int64_t{*input.year}) : SqlValue(nullptr);
  auto written = execute(db,
                         "INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color,notes) "
                         "VALUES(?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(id) DO UPDATE SET "
                         "customer_id=excluded.customer_id,plate=excluded.plate,brand=excluded.brand,"
                         "model=excluded.model,year=excluded.year,color=excluded.color,notes=excluded.notes,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                         {std::string_view(*id), std::string_view(input.customer_id), std::string_view(input.plate),
                          std::string_view(input.brand), std::string_view(input.model), year,
                          std::string_view(input.color), std::string_view(input.notes)});
  if (!written) return std::unexpected(db::db_error_message(std::move(written).error()));
  return Json(*id);
}

Answer set_vehicle_archived(sqlite3* db, const ArchiveInput& input) {
  if (auto ok = parse_record_id(input.id); !ok) return std::unexpected(std::move(ok).error());
  auto changed = execute(db,
                         "UPDATE vehicles SET archived_at=CASE WHEN ?2 THEN "
                         "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                         {std::string_view(input.id), std::int64_t{input.archived}});
  if (!changed) return std::unexpected(db::db_error_message(std::move(changed).error()));
  if (*changed == 0) return std::unexpected("Veículo não encontrado.");
  return Json(nullptr);
}

}  // namespace velno::registers
