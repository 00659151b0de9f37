// `load_agenda_history` and `load_agenda_resource_history`: the event logs of one appointment
// and of one unit, newest first, 50 events a page.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "agenda/records.hpp"

namespace velno::agenda {

// Each answers an array of at most 50 {id, action, detail, employee_name, created_at}, all
// texts (`detail` is the stored JSON text, unparsed), by descending sequence from `offset`;
// an id that names nothing (or names it in another text form) answers an empty page.
// Refusals: "Identificador inválido.", then "Página inválida." above 1000000, or
// db_error_message's sentence. Reads only.
std::expected<nlohmann::json, std::string> load_agenda_history(const AgendaHistory& input, sqlite3* db);
std::expected<nlohmann::json, std::string> load_agenda_resource_history(const AgendaHistory& input, sqlite3* db);

}  // namespace velno::agenda
