// Employees: the register, its commands and the shared definition of an active employee.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "db/db_error.hpp"
#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

// The name of the employee with exactly this id when it is active (archived_at null); none
// when no such row exists or it is archived. Reads only; an engine failure is its DbError.
std::expected<std::optional<std::string>, db::DbError> find_active_employee_name(sqlite3* db, std::string_view id);

// For areas that record an acting or responsible employee: answers the active employee's
// current name (to copy into the operation's own row), `refusal` (the area's own sentence)
// when the id names no active employee, or the db_error_message sentence. Reads only.
std::expected<std::string, std::string> require_active_employee(sqlite3* db, std::string_view id,
                                                                std::string_view refusal);

// Every employee, active and archived, ordered by name then id, byte by byte, as a JSON array
// text; kept with the connection while the database is unchanged.
std::expected<bridge::RawJson, std::string> list_employees(sqlite3* db);

// Validates and normalises the record; creates an employee under a new id, or updates the
// active employee with exactly this id ("Funcionário não encontrado.", "Restaure o
// funcionário antes de editar."). Answers the id as a JSON string; refusals write nothing.
Answer save_employee(EmployeeInput input, sqlite3* db);

// Archives (keeping the first instant) or restores the employee; answers null, or
// "Identificador inválido." / "Funcionário não encontrado." with nothing changed.
Answer set_employee_archived(const ArchiveInput& input, sqlite3* db);

}  // namespace velno::registers
