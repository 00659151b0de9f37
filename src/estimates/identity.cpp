// estimate_identity_snapshot: one lookup per record, written in the value form.
#include "estimates/identity.hpp"

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "estimates/columns.hpp"
#include "estimates/forms.hpp"
#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

using db::column_optional_text;
using db::column_text;

// The first row of `sql` with `id` bound; no row is a failure.
std::expected<db::Statement, db::DbError> single_row(sqlite3* db, std::string_view sql, std::string_view id) {
  auto statement = TRY(db::Statement::prepare(db, sql, {id}));
  // A false step means the query found no row for `id`, which is reported as a failure naming the
  // SQL text rather than treated as an empty result.
  if (!TRY(statement.step())) return std::unexpected(db::other_error("registro ausente: " + std::string(sql)));
  return statement;
}

// `"key":"text"` from a required text column.
std::expected<void, db::DbError> put_text(std::string& out, std::string_view key, sqlite3_stmt* row, int column,
                                          bool first = false) {
  append_key(out, key, first);
  // column_text fails on a NULL or non-text column, so a required member never comes out as null.
  append_text(out, TRY(column_text(row, column)));
  return {};
}

// Same as put_text, but a NULL column is written as JSON null instead of failing.
std::expected<void, db::DbError> put_optional_text(std::string& out, std::string_view key, sqlite3_stmt* row,
                                                   int column, bool first = false) {
  append_key(out, key, first);
  append_optional_text(out, TRY(column_optional_text(row, column)));
  return {};
}

std::expected<void, db::DbError> append_customer(std::string& out, sqlite3* db, std::string_view id) {
  // The SELECT order only fixes the column indexes. The members below are written in ascending
  // byte order (address, document, email, id, name, phone), so each put_ call names its index
  // explicitly.
  auto row = TRY(single_row(db, "SELECT id,name,phone,email,document,address FROM customers WHERE id=?1", id));
  // Passing `first` as true opens the object with "{"; the closing brace is appended by hand once
  // every member is written.
  TRY(put_text(out, "address", row.handle(), 5, true));
  TRY(put_text(out, "document", row.handle(), 4));
  TRY(put_text(out, "email", row.handle(), 3));
  TRY(put_text(out, "id", row.handle(), 0));
  TRY(put_text(out, "name", row.handle(), 1));
  TRY(put_text(out, "phone", row.handle(), 2));
  out += '}';
  return {};
}

std::expected<void, db::DbError> append_vehicle(std::string& out, sqlite3* db, std::string_view id) {
  auto row = TRY(single_row(db, "SELECT id,plate,brand,model,year,color FROM vehicles WHERE id=?1", id));
  TRY(put_text(out, "brand", row.handle(), 2, true));
  TRY(put_text(out, "color", row.handle(), 5));
  TRY(put_text(out, "id", row.handle(), 0));
  TRY(put_text(out, "model", row.handle(), 3));
  TRY(put_text(out, "plate", row.handle(), 1));
  // "year" is the only numeric member and may be NULL, so it is written inline rather than through
  // put_text.
  append_key(out, "year");
  append_optional_integer(out, TRY(column_optional_integer(row.handle(), 4)));
  out += '}';
  return {};
}

std::expected<void, db::DbError> append_workshop(std::string& out, sqlite3* db) {
  // There is a single workshop row, id 1, with nothing to bind, so this prepares and steps
  // directly instead of calling single_row.
  auto row = TRY(db::Statement::prepare(db, "SELECT name,phone,email,address,logo FROM workshop WHERE id=1"));
  if (!TRY(row.step())) return std::unexpected(db::other_error("oficina ausente"));
  TRY(put_text(out, "address", row.handle(), 3, true));
  TRY(put_text(out, "email", row.handle(), 2));
  TRY(put_optional_text(out, "logo", row.handle(), 4));
  TRY(put_text(out, "name", row.handle(), 0));
  TRY(put_text(out, "phone", row.handle(), 1));
  out += '}';
  return {};
}

// The employee's `id` is the revision's reference text, as stored there.
std::expected<void, db::DbError> append_employee(std::string& out, sqlite3* db, const std::string& id) {
  // Only name and role are selected. The id member is copied from the revision's reference text,
  // and "id" sorts before "name" and "role".
  auto row = TRY(single_row(db, "SELECT name,role FROM employees WHERE id=?1", id));
  append_key(out, "id", true);
  append_text(out, id);
  TRY(put_text(out, "name", row.handle(), 0));
  TRY(put_text(out, "role", row.handle(), 1));
  out += '}';
  return {};
}

// The inspection with its active damages in the order they were created; its `id` is the
// revision's reference text.
std::expected<void, db::DbError> append_inspection(std::string& out, sqlite3* db, const std::string& id) {
  auto row = TRY(single_row(db, "SELECT number,inspected_at,responsible FROM inspections WHERE id=?1", id));
  // A number stored with another storage class makes column_integer fail, which aborts the whole
  // snapshot.
  const auto number = TRY(column_integer(row.handle(), 0));
  auto damages = TRY(db::Statement::prepare(
      db,
      "SELECT id,region,kind,description,body_panel_code,severity FROM inspection_damages "
      "WHERE inspection_id=?1 AND removed_at IS NULL ORDER BY rowid",
      {id}));
  // "damages" sorts before "id", "inspected_at", "number" and "responsible", so the array comes
  // first. An inspection without active damages yields "[]".
  append_key(out, "damages", true);
  out += '[';
  for (bool first = true; TRY(damages.step()); first = false) {
    if (!first) out += ',';
    // Each damage object's members follow byte order: body_panel_code, description, id, kind,
    // region, severity.
    TRY(put_optional_text(out, "body_panel_code", damages.handle(), 4, true));
    TRY(put_text(out, "description", damages.handle(), 3));
    TRY(put_text(out, "id", damages.handle(), 0));
    TRY(put_text(out, "kind", damages.handle(), 2));
    TRY(put_text(out, "region", damages.handle(), 1));
    TRY(put_optional_text(out, "severity", damages.handle(), 5));
    out += '}';
  }
  out += ']';
  append_key(out, "id");
  append_text(out, id);
  TRY(put_text(out, "inspected_at", row.handle(), 1));
  append_key(out, "number");
  json::append_json_integer(out, number);
  TRY(put_text(out, "responsible", row.handle(), 2));
  out += '}';
  return {};
}

std::expected<std::string, db::DbError> build_identity(sqlite3* db, const EstimateInput& revision) {
  // Each part is built in its own string so the parts can be joined in key order afterwards. An
  // absent employee or inspection reference keeps the literal null.
  std::string customer, vehicle, workshop, employee = "null", inspection = "null";
  // Any failure returns before the concatenation, so the caller never sees a partial object.
  TRY(append_customer(customer, db, revision.customer_id));
  TRY(append_vehicle(vehicle, db, revision.vehicle_id));
  TRY(append_workshop(workshop, db));
  if (revision.employee_id) {
    employee.clear();
    TRY(append_employee(employee, db, *revision.employee_id));
  }
  if (revision.inspection_id) {
    inspection.clear();
    TRY(append_inspection(inspection, db, *revision.inspection_id));
  }
  // The top-level keys are joined in ascending byte order (customer, employee, inspection,
  // vehicle, workshop), matching the order used inside each nested object.
  return R"({"customer":)" + customer + R"(,"employee":)" + employee + R"(,"inspection":)" + inspection +
         R"(,"vehicle":)" + vehicle + R"(,"workshop":)" + workshop + "}";
}

}  // namespace

std::expected<std::string, std::string> estimate_identity_snapshot(sqlite3* db, const EstimateInput& revision) {
  // TRY hands a build failure back as this function's error, so only a complete identity text is
  // ever returned.
  return TRY(build_identity(db, revision));
}

}  // namespace velno::estimates
