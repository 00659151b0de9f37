// Reading and saving the workshop's identity.
#include "registers/workshop.hpp"

#include "db/register_rows.hpp"
#include "db/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

using db::execute;
using db::sql_text;

std::expected<Workshop, db::DbError> read_workshop(sqlite3* db) {
  auto row = db::load_workshop(db);
  if (!row) return std::unexpected(std::move(row).error());
  return Workshop{std::move(row->name), std::move(row->phone), std::move(row->email), std::move(row->address),
                  std::move(row->logo)};
}

std::expected<void, db::DbError> write_workshop(sqlite3* db, const Workshop& workshop) {
  auto written = execute(db,
                         "UPDATE workshop SET name=?1,phone=?2,email=?3,address=?4,logo=?5,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                         {std::string_view(workshop.name), std::string_view(workshop.phone),
                          std::string_view(workshop.email), std::string_view(workshop.address), sql_text(workshop.logo)});
  if (!written) return std::unexpected(std::move(written).error());
  if (*written != 1) return std::unexpected(db::other_error("linha da oficina ausente"));
  return {};
}

Answer save_workshop(sqlite3* db, Workshop input) {
  if (auto ok = validate_workshop(input); !ok) return std::unexpected(std::move(ok).error());
  if (auto written = write_workshop(db, input); !written) {
    return std::unexpected(db::db_error_message(std::move(written).error()));
  }
  return Json(nullptr);
}

}  // namespace velno::registers
