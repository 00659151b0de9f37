// Row readers of the registers: the customers and vehicles lists and the workshop row of the
// workspace load, each mapping its statement's columns by position into a plain record.
#include "db/register_rows.hpp"

#include <memory>

#include "common/expected.hpp"
#include "db/rows.hpp"

namespace velno::db {
namespace {

struct Finalize {
  // Deleter so a unique_ptr finalizes its statement on every exit path.
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::expected<OwnedStatement, DbError> prepare(sqlite3* connection, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  // Length -1 reads `sql` up to its NUL.
  const int rc = sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr);
  // Wrapped before rc is checked, so a handle left by a failed prepare is still finalized.
  OwnedStatement statement(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection, rc));
  return statement;
}

// Steps: true on a row, false at the end, or the engine's error.
std::expected<bool, DbError> next_row(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The connection is taken from the statement, so callers need pass only the handle.
  return std::unexpected(sqlite_error(sqlite3_db_handle(statement), rc));
}

template <typename Row, typename Reader>
std::expected<std::vector<Row>, DbError> load_rows(sqlite3* connection, const char* sql, Reader read) {
  const auto statement = TRY(prepare(connection, sql));
  std::vector<Row> rows;
  while (TRY(next_row(statement.get()))) rows.push_back(TRY(read(statement.get())));
  return rows;
}

}  // namespace

// Indexes follow the column order of kCustomersListSql; only archived_at (column 9) may be NULL.
std::expected<CustomerRow, DbError> read_customer_row(sqlite3_stmt* s) {
  CustomerRow row;
  row.id = TRY(column_text(s, 0));
  row.name = TRY(column_text(s, 1));
  row.document = TRY(column_text(s, 2));
  row.phone = TRY(column_text(s, 3));
  row.email = TRY(column_text(s, 4));
  row.address = TRY(column_text(s, 5));
  row.notes = TRY(column_text(s, 6));
  row.created_at = TRY(column_text(s, 7));
  row.updated_at = TRY(column_text(s, 8));
  row.archived_at = TRY(column_optional_text(s, 9));
  return row;
}

// Indexes follow kVehiclesListSql; year (column 5) is NULL or an integer that fits 32 bits, and
// archived_at (column 10) may be NULL.
std::expected<VehicleRow, DbError> read_vehicle_row(sqlite3_stmt* s) {
  VehicleRow row;
  row.id = TRY(column_text(s, 0));
  row.customer_id = TRY(column_text(s, 1));
  row.plate = TRY(column_text(s, 2));
  row.brand = TRY(column_text(s, 3));
  row.model = TRY(column_text(s, 4));
  row.year = TRY(column_optional_i32(s, 5));
  row.color = TRY(column_text(s, 6));
  row.notes = TRY(column_text(s, 7));
  row.created_at = TRY(column_text(s, 8));
  row.updated_at = TRY(column_text(s, 9));
  row.archived_at = TRY(column_optional_text(s, 10));
  return row;
}

// Indexes follow kWorkshopSql; only logo (column 4) may be NULL.
std::expected<WorkshopRow, DbError> read_workshop_row(sqlite3_stmt* s) {
  WorkshopRow row;
  row.name = TRY(column_text(s, 0));
  row.phone = TRY(column_text(s, 1));
  row.email = TRY(column_text(s, 2));
  row.address = TRY(column_text(s, 3));
  row.logo = TRY(column_optional_text(s, 4));
  return row;
}

std::expected<std::vector<CustomerRow>, DbError> load_customer_rows(sqlite3* connection) {
  return load_rows<CustomerRow>(connection, kCustomersListSql, read_customer_row);
}

std::expected<std::vector<VehicleRow>, DbError> load_vehicle_rows(sqlite3* connection) {
  return load_rows<VehicleRow>(connection, kVehiclesListSql, read_vehicle_row);
}

std::expected<WorkshopRow, DbError> load_workshop(sqlite3* connection) {
  const auto statement = TRY(prepare(connection, kWorkshopSql));
  // Only the first row is read; no row gives an error. The statement is finalized when `statement`
  // leaves scope.
  if (!TRY(next_row(statement.get()))) return std::unexpected(other_error("linha da oficina ausente"));
  return read_workshop_row(statement.get());
}

}  // namespace velno::db
