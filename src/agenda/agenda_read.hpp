// `load_agenda`: one page of the appointments that overlap a time window and match the filters,
// each with its bookings, the whole register of units, the count of matches, and the local
// calendar context (today and the current offset).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "agenda/records.hpp"

namespace velno::agenda {

// Answers {appointments, resources, total, local_today, local_offset_minutes, local_offset},
// or the first failing check's sentence: the instant check of `from` then `until` (read
// bounds), "Identificador inválido.", "Filtros da agenda inválidos.", "Situação/especialidade
// de filtro inválida.", or db_error_message's. Everything is read in one read transaction,
// rolled back on failure; nothing is written.
std::expected<nlohmann::json, std::string> load_agenda(const AgendaRead& input, sqlite3* db);

}  // namespace velno::agenda
