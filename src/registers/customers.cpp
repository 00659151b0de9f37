// Saving and archiving customers.
#include "registers/customers.hpp"

#include "common/ids.hpp"
#include "registers/register_id.hpp"
#include "registers/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

Answer save_customer(sqlite3* db, CustomerInput input) {
  if (auto ok = validate_party_record(input); !ok) return std::unexpected(std::move(ok).error());
  auto id = resolve_register_id(db, RegisterTable::customers, input.id);
  if (!id) return std::unexpected(std::move(id).error());
  auto written = execute(db,
                         "INSERT INTO customers(id,name,document,phone,email,address,notes) VALUES(?1,?2,?3,?4,?5,?6,?7) "
                         "ON CONFLICT(id) DO UPDATE SET name=excluded.name,document=excluded.document,"
                         "phone=excluded.phone,email=excluded.email,address=excluded.address,notes=excluded.notes,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                         {std::string_view(*id), std::string_view(input.name), std::string_view(input.document),
                          std::string_view(input.phone), std::string_view(input.email), std::string_view(input.address),
                          std::string_view(input.notes)});
  if (!written) return std::unexpected(db::db_error_message(std::move(written).error()));
  return Json(*id);
}

Answer set_customer_archived(sqlite3* db, const ArchiveInput& input) {
  if (auto ok = parse_record_id(input.id); !ok) return std::unexpected(std::move(ok).error());
  auto changed = execute(db,
                         "UPDATE customers SET archived_at=CASE WHEN ?2 THEN "
                         "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                         {std::string_view(input.id), std::int64_t{input.archived}});
  if (!changed) return std::unexpected(db::db_error_message(std::move(changed).error()));
  if (*changed == 0) return std::unexpected("Cliente não encontrado.");
  return Json(nullptr);
}

}  // namespace velno::registers
