// The inspection lists (see list.hpp).
//
// One employee's list filters through the index on employee_id ("WHERE i.employee_id=?1")
// instead of the general statement's "(?1 IS NULL OR i.employee_id=?1)", which no index can
// serve and which would read every inspection of the workshop for one employee; the tests keep
// the general statement as the reference for both.
#include "inspections/list.hpp"

#include <string>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/kept_answer.hpp"
#include "db/statement.hpp"
#include "inspections/object_writer.hpp"

namespace velno::inspections {
namespace {

constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.inspections.list"};

constexpr std::string_view kSummaryColumns =
    "SELECT i.id,i.number,i.vehicle_id,v.plate,v.brand||' '||v.model,c.name,i.status,i.responsible,i.created_at,"
    "i.completed_at,i.employee_id FROM inspections i JOIN vehicles v ON v.id=i.vehicle_id "
    "JOIN customers c ON c.id=v.customer_id ";

std::string_view column_view(sqlite3_stmt* row, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row, column))) : std::string_view();
}

// One summary row: the inspection's columns with its vehicle's and customer's names.
struct Summary {
  sqlite3_stmt* row;  // the inspection's columns, where `columns` says
  const int (&columns)[8];  // id, number, vehicle_id, status, responsible, created_at, completed_at, employee_id
  std::string_view plate, vehicle, customer;
};

void append_optional(ObjectWriter& object, std::string_view key, sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) {
    object.null(key);
  } else {
    object.text(key, column_view(row, column));
  }
}

void append_summary(std::string& out, const Summary& summary) {
  const auto& at = summary.columns;
  ObjectWriter object(out);
  object.text("id", column_view(summary.row, at[0]))
      .integer("number", sqlite3_column_int64(summary.row, at[1]))
      .text("vehicle_id", column_view(summary.row, at[2]))
      .text("plate", summary.plate)
      .text("vehicle", summary.vehicle)
      .text("customer", summary.customer)
      .text("status", column_view(summary.row, at[3]))
      .text("responsible", column_view(summary.row, at[4]));
  append_optional(object, "employee_id", summary.row, at[7]);
  object.text("created_at", column_view(summary.row, at[5]));
  append_optional(object, "completed_at", summary.row, at[6]);
}

// Every inspection, newest first. Joined through the registers' keys, each inspection costs two
// index and two table lookups, each reading its pages again; the registers are read once in
// table order instead, and joined here as the statement joins them (an inspection without its
// vehicle or customer is left out).
std::expected<std::string, db::DbError> whole_list(sqlite3* db) {
  TextTable<std::string> customers;
  auto customer_rows = TRY(db::Statement::prepare(db, "SELECT id,name FROM customers"));
  while (TRY(customer_rows.step())) customers[customer_rows.text_view(0)] = customer_rows.text_view(1);
  struct Vehicle {
    std::string plate, vehicle;
    const std::string* customer = nullptr;
  };
  TextTable<Vehicle> vehicles;  // pointing into `customers`, complete by then
  auto vehicle_rows = TRY(db::Statement::prepare(db, "SELECT id,plate,brand||' '||model,customer_id FROM vehicles"));
  while (TRY(vehicle_rows.step())) {
    const auto* customer = customers.find(vehicle_rows.text_view(3));
    if (!customer) continue;
    vehicles[vehicle_rows.text_view(0)] =
        Vehicle{std::string(vehicle_rows.text_view(1)), std::string(vehicle_rows.text_view(2)), customer};
  }
  auto statement = TRY(db::Statement::prepare(
      db,
      "SELECT id,number,vehicle_id,status,responsible,created_at,completed_at,employee_id FROM inspections ORDER BY "
      "number DESC"));
  static constexpr int kColumns[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  std::string out = "[";
  while (TRY(statement.step())) {
    const auto* vehicle = vehicles.find(statement.text_view(2));
    if (!vehicle) continue;
    if (out.size() > 1) out += ',';
    append_summary(out, {statement.handle(), kColumns, vehicle->plate, vehicle->vehicle, *vehicle->customer});
  }
  out += ']';
  return out;
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_inspection_summaries(sqlite3* db,
                                                                      std::optional<std::string_view> employee_id) {
  std::string sql(kSummaryColumns);
  sql += employee_id ? "WHERE i.employee_id=?1 ORDER BY i.number DESC" : "ORDER BY i.number DESC";
  auto statement = TRY(db::Statement::prepare(db, sql));
  if (employee_id) statement.bind(1, *employee_id);
  sqlite3_stmt* row = statement.handle();
  static constexpr int kColumns[8] = {0, 1, 2, 6, 7, 8, 9, 10};
  std::string out = "[";
  while (TRY(statement.step())) {
    if (out.size() > 1) out += ',';
    append_summary(out, {row, kColumns, column_view(row, 3), column_view(row, 4), column_view(row, 5)});
  }
  out += ']';
  return bridge::RawJson{std::move(out)};
}

std::expected<bridge::RawJson, std::string> list_inspections(sqlite3* db) {
  const auto read = [db]() -> std::expected<std::string, std::string> { return TRY(whole_list(db)); };
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", read))};
}

std::expected<bridge::RawJson, std::string> list_employee_inspections(const bridge::RecordId& input, sqlite3* db) {
  return list_inspection_summaries(db, input.id);
}

}  // namespace velno::inspections
