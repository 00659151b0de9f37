// Row readers of the registers: the customers and vehicles lists, single customers and
// vehicles by id, and the workshop row (see register_rows.hpp).
#include "db/register_rows.hpp"

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"

namespace velno::db {
namespace {

template <typename Row, typename Reader>
std::expected<std::vector<Row>, DbError> load_rows(sqlite3* connection, const char* sql, Reader read) {
  auto statement = TRY(Statement::prepare(connection, sql));
  std::vector<Row> rows;
  while (TRY(statement.step())) rows.push_back(TRY(read(statement.handle())));
  return rows;
}

template <typename Row, typename Reader>
std::expected<std::optional<Row>, DbError> find_row(sqlite3* connection, const char* sql, std::string_view id,
                                                    Reader read) {
  auto statement = TRY(Statement::prepare(connection, sql, {id}));
  if (!TRY(statement.step())) return std::nullopt;
  return TRY(read(statement.handle()));
}

}  // namespace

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
  auto statement = TRY(Statement::prepare(connection, kWorkshopSql));
  if (!TRY(statement.step())) return std::unexpected(other_error("linha da oficina ausente"));
  return read_workshop_row(statement.handle());
}

std::expected<std::optional<CustomerRow>, DbError> find_customer_row(sqlite3* connection, std::string_view id) {
  return find_row<CustomerRow>(connection, kCustomerByIdSql, id, read_customer_row);
}

std::expected<std::optional<VehicleRow>, DbError> find_vehicle_row(sqlite3* connection, std::string_view id) {
  return find_row<VehicleRow>(connection, kVehicleByIdSql, id, read_vehicle_row);
}

}  // namespace velno::db
