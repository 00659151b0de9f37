// Resolving the id of a customer or vehicle save.
#include "registers/register_id.hpp"

#include "common/ids.hpp"
#include "registers/statement.hpp"

namespace velno::registers {

std::expected<std::string, std::string> resolve_register_id(sqlite3* db, RegisterTable table,
                                                            const std::optional<std::string>& id) {
  if (!id) return new_record_id();
  auto count = Statement::prepare(db,
                                  table == RegisterTable::customers ? "SELECT count(*) FROM customers WHERE id=?1"
                                                                    : "SELECT count(*) FROM vehicles WHERE id=?1",
                                  {std::string_view(*id)});
  if (!count) return std::unexpected(db::db_error_message(std::move(count).error()));
  auto row = count->step();
  if (!row) return std::unexpected(db::db_error_message(std::move(row).error()));
  if (!*row || count->integer(0) == 0) return std::unexpected(kRegisterNotFound);
  return *id;
}

}  // namespace velno::registers
