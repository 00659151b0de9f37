// Saving and archiving customers.
#include "registers/customers.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "registers/archive.hpp"
#include "registers/register_id.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

Answer save_customer(CustomerInput input, sqlite3* db) {
  // Runs first, so a record that breaks a rule never touches the database.
  TRY(validate_party_record(input));
  // Without an id a new one is made; with an id, it must already exist in customers, archived or
  // not.
  const auto id = TRY(resolve_register_id(db, RegisterTable::customers, input.id));
  // One upsert serves both cases. On conflict, created_at is left alone and updated_at becomes the
  // current UTC time with milliseconds.
  TRY(db::execute(db,
                  "INSERT INTO customers(id,name,document,phone,email,address,notes) VALUES(?1,?2,?3,?4,?5,?6,?7) "
                  "ON CONFLICT(id) DO UPDATE SET name=excluded.name,document=excluded.document,"
                  "phone=excluded.phone,email=excluded.email,address=excluded.address,notes=excluded.notes,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                  {id, input.name, input.document, input.phone, input.email, input.address, input.notes}));
  // The resolved id, so a new customer's caller learns the id that was generated.
  return Json(id);
}

Answer set_customer_archived(const ArchiveInput& input, sqlite3* db) {
  TRY(set_archived(db, ArchiveTable::customers, input, "Cliente não encontrado."));
  // Success carries no data; refusals come from set_archived.
  return Json(nullptr);
}

}  // namespace velno::registers
