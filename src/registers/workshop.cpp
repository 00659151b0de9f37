// Reading and saving the workshop's identity.
#include "registers/workshop.hpp"

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

std::expected<Workshop, db::DbError> read_workshop(sqlite3* db) {
  auto statement = TRY(db::Statement::prepare(db, "SELECT name,phone,email,address,logo FROM workshop WHERE id=1"));
  // A missing workshop row is an error, not an empty workshop.
  if (!TRY(statement.step())) return std::unexpected(db::other_error(std::string(kWorkshopRowMissing)));
  sqlite3_stmt* row = statement.handle();
  Workshop workshop;
  // Columns are read by index in the SELECT's order, and TRY stops at the first read that fails.
  workshop.name = TRY(db::column_text(row, 0));
  workshop.phone = TRY(db::column_text(row, 1));
  workshop.email = TRY(db::column_text(row, 2));
  workshop.address = TRY(db::column_text(row, 3));
  // The logo is the one column that may be NULL.
  workshop.logo = TRY(db::column_optional_text(row, 4));
  return workshop;
}

std::expected<void, db::DbError> write_workshop(sqlite3* db, const Workshop& workshop) {
  // Only updates the single row; it never inserts one.
  const int written = TRY(db::execute(db,
                                      "UPDATE workshop SET name=?1,phone=?2,email=?3,address=?4,logo=?5,"
                                      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                                      {workshop.name, workshop.phone, workshop.email, workshop.address, workshop.logo}));
  // Zero rows changed means the row with id 1 is absent, reported with the same sentence as
  // read_workshop.
  if (written != 1) return std::unexpected(db::other_error(std::string(kWorkshopRowMissing)));
  return {};
}

Answer save_workshop(Workshop input, sqlite3* db) {
  // Validation runs before any write, and the write is one statement, so no transaction is opened
  // here.
  TRY(validate_workshop(input));
  TRY(write_workshop(db, input));
  return Json(nullptr);
}

}  // namespace velno::registers
