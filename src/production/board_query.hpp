// `load_production_board`: the service orders, or their tasks, as cards in columns (by status,
// or for tasks by production stage), filtered, sorted by urgency and paged per column, with
// each column's count, the total and the workshop's `available` totals.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "production/records.hpp"

namespace velno::production {

// Validates the filters ("Filtros de produção inválidos.", "Opção de filtro inválida.",
// "Informe a data local para os prazos.", "Data de filtro inválida.", "Identificador
// inválido.", "Filtros inválidos.", in that order) and answers the board, read in one read
// transaction. Writes nothing; db_error_message's sentence on a failure.
std::expected<bridge::RawJson, std::string> load_production_board(const BoardInput& input, sqlite3* db);

}  // namespace velno::production
