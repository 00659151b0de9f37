// The employee register.
#include "registers/employees.hpp"

#include "common/ids.hpp"
#include "registers/statement.hpp"
#include "registers/validation.hpp"

namespace velno::registers {

namespace {

constexpr auto kEmployeeNotFound = "Funcionário não encontrado.";

}  // namespace

std::expected<std::optional<std::string>, db::DbError> find_active_employee_name(sqlite3* db, std::string_view id) {
  auto statement = Statement::prepare(db, "SELECT name FROM employees WHERE id=?1 AND archived_at IS NULL", {id});
  if (!statement) return std::unexpected(std::move(statement).error());
  auto row = statement->step();
  if (!row) return std::unexpected(std::move(row).error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(statement->text(0));
}

std::expected<std::string, std::string> require_active_employee(sqlite3* db, std::string_view id,
                                                                std::string_view refusal) {
  auto name = find_active_employee_name(db, id);
  if (!name) return std::unexpected(db::db_error_message(std::move(name).error()));
  if (!*name) return std::unexpected(std::string(refusal));
  return std::move(**name);
}

Answer list_employees(sqlite3* db) {
  auto rows = Statement::prepare(
      db, "SELECT id,name,role,phone,email,notes,created_at,updated_at,archived_at FROM employees ORDER BY name,id");
  if (!rows) return std::unexpected(db::db_error_message(std::move(rows).error()));
  Json employees = Json::array();
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(db::db_error_message(std::move(row).error()));
    if (!*row) break;
    Json employee = Json::object();
    employee["id"] = rows->text(0);
    employee["name"] = rows->text(1);
    employee["role"] = rows->text(2);
    employee["phone"] = rows->text(3);
    employee["email"] = rows->text(4);
    employee["notes"] = rows->text(5);
    employee["created_at"] = rows->text(6);
    employee["updated_at"] = rows->text(7);
    employee["archived_at"] = rows->is_null(8) ? Json(nullptr) : Json(rows->text(8));
    employees.push_back(std::move(employee));
  }
  return employees;
}

Answer save_employee(sqlite3* db, EmployeeInput input) {
  if (auto ok = validate_employee(input); !ok) return std::unexpected(std::move(ok).error());
  std::string id;
  if (!input.id) {
    id = new_record_id();
  } else {
    // Only known, active employees are updated: the insert branch below serves new ids only.
    auto existing = Statement::prepare(db, "SELECT archived_at FROM employees WHERE id=?1", {std::string_view(*input.id)});
    if (!existing) return std::unexpected(db::db_error_message(std::move(existing).error()));
    auto row = existing->step();
    if (!row) return std::unexpected(db::db_error_message(std::move(row).error()));
    if (!*row) return std::unexpected(kEmployeeNotFound);
    if (!existing->is_null(0)) return std::unexpected("Restaure o funcionário antes de editar.");
    id = *input.id;
  }
  auto written = execute(db,
                         "INSERT INTO employees(id,name,role,phone,email,notes) VALUES(?1,?2,?3,?4,?5,?6) "
                         "ON CONFLICT(id) DO UPDATE SET name=excluded.name,role=excluded.role,phone=excluded.phone,"
                         "email=excluded.email,notes=excluded.notes,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now')",
                         {std::string_view(id), std::string_view(input.name), std::string_view(input.role),
                          std::string_view(input.phone), std::string_view(input.email), std::string_view(input.notes)});
  if (!written) return std::unexpected(db::db_error_message(std::move(written).error()));
  return Json(id);
}

Answer set_employee_archived(sqlite3* db, const ArchiveInput& input) {
  if (auto ok = parse_record_id(input.id); !ok) return std::unexpected(std::move(ok).error());
  auto changed = execute(db,
                         "UPDATE employees SET archived_at=CASE WHEN ?2 THEN "
                         "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
                         "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                         {std::string_view(input.id), std::int64_t{input.archived}});
  if (!changed) return std::unexpected(db::db_error_message(std::move(changed).error()));
  if (*changed != 1) return std::unexpected(kEmployeeNotFound);
  return Json(nullptr);
}

}  // namespace velno::registers
