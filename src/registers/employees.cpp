// The employee register.
#include "registers/employees.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/kept_answer.hpp"
#include "db/statement.hpp"
#include "registers/archive.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

using db::Statement;

namespace {

constexpr auto kEmployeeNotFound = "Funcionário não encontrado.";
// Slot under which list_employees keeps its last text with the connection.
constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.registers.employees"};

std::expected<std::string, std::string> read_list(sqlite3* db) {
  // Ordering by id after name keeps employees with equal names in a stable order between reads.
  auto rows = TRY(Statement::prepare(
      db, "SELECT id,name,role,phone,email,notes,created_at,updated_at,archived_at FROM employees ORDER BY name,id"));
  Json employees = Json::array();
  while (TRY(rows.step())) {
    Json employee = Json::object();
    employee["id"] = rows.text(0);
    employee["name"] = rows.text(1);
    employee["role"] = rows.text(2);
    employee["phone"] = rows.text(3);
    employee["email"] = rows.text(4);
    employee["notes"] = rows.text(5);
    employee["created_at"] = rows.text(6);
    employee["updated_at"] = rows.text(7);
    // Null for active employees, the archive instant text for archived ones.
    employee["archived_at"] = rows.is_null(8) ? Json(nullptr) : Json(rows.text(8));
    employees.push_back(std::move(employee));
  }
  // As the answer writes an ordered JSON value.
  return employees.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Matches only when the id exists and archived_at is null, so archived and unknown ids both give
// none.
std::expected<std::optional<std::string>, db::DbError> find_active_employee_name(sqlite3* db, std::string_view id) {
  auto statement = TRY(Statement::prepare(db, "SELECT name FROM employees WHERE id=?1 AND archived_at IS NULL", {id}));
  if (!TRY(statement.step())) return std::nullopt;
  return statement.text(0);
}

std::expected<std::string, std::string> require_active_employee(sqlite3* db, std::string_view id,
                                                                std::string_view refusal) {
  auto name = TRY(find_active_employee_name(db, id));
  // Copied into a string because the caller's refusal is only a view.
  if (!name) return std::unexpected(std::string(refusal));
  return std::move(*name);
}

std::expected<bridge::RawJson, std::string> list_employees(sqlite3* db) {
  // read_list supplies the text whenever kept_answer has none to reuse under kKeptList.
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", [db] { return read_list(db); }))};
}

Answer save_employee(EmployeeInput input, sqlite3* db) {
  TRY(validate_employee(input));
  std::string id;
  // A missing id always creates; a present id is never created, even if it is unused.
  if (!input.id) {
    id = new_record_id();
  } else {
    // Only known, active employees are updated: the insert branch below serves new ids only.
    auto existing = TRY(Statement::prepare(db, "SELECT archived_at FROM employees WHERE id=?1", {*input.id}));
    // Unlike customers, a given id that matches no row is refused here rather than inserted.
    if (!TRY(existing.step())) return std::unexpected(kEmployeeNotFound);
    // Archived rows must be restored through set_employee_archived before an edit is accepted.
    if (!existing.is_null(0)) return std::unexpected("Restaure o funcionário antes de editar.");
    id = *input.id;
  }
  // For an update, created_at and archived_at are left as stored.
  TRY(db::execute(db,
                  "INSERT INTO employees(id,name,role,phone,email,notes) VALUES(?1,?2,?3,?4,?5,?6) "
                  "ON CONFLICT(id) DO UPDATE SET name=excluded.name,role=excluded.role,phone=excluded.phone,"
                  "email=excluded.email,notes=excluded.notes,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                  {id, input.name, input.role, input.phone, input.email, input.notes}));
  return Json(id);
}

Answer set_employee_archived(const ArchiveInput& input, sqlite3* db) {
  TRY(set_archived(db, ArchiveTable::employees, input, kEmployeeNotFound));
  return Json(nullptr);
}

}  // namespace velno::registers
