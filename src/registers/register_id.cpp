// Resolving the id of a customer or vehicle save.
#include "registers/register_id.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "registers/register_rows.hpp"

namespace velno::registers {

// Shared by customer and vehicle saves: no id means create, and a given id means update an
// existing row.
std::expected<std::string, std::string> resolve_register_id(sqlite3* db, RegisterTable table,
                                                            const std::optional<std::string>& id) {
  if (!id) return new_record_id();
  // The table name is chosen between two fixed statements, never spliced in from input.
  auto count = TRY(db::Statement::prepare(db, table == RegisterTable::customers
                                                  ? "SELECT count(*) FROM customers WHERE id=?1"
                                                  : "SELECT count(*) FROM vehicles WHERE id=?1"));
  // Counts by exact id, so an archived row still matches here. Refusing archived rows is left to
  // other checks.
  if (TRY(count_rows_by_id(count.handle(), *id)) == 0) return std::unexpected(kRegisterNotFound);
  return *id;
}

}  // namespace velno::registers
