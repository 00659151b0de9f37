// Customer commands: save (insert or update by id) and the archive toggle.
#pragma once

#include <sqlite3.h>

#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

// Validates and normalises the record, resolves its id and writes it with one statement;
// answers the id as a JSON string. Any refusal (rule, unknown id, archived record, document
// already used, database failure) answers its sentence and leaves the table unchanged.
Answer save_customer(CustomerInput input, sqlite3* db);

// Archives (keeping the first archive instant) or restores the customer with exactly this id;
// answers null. "Identificador inválido.", "Cliente não encontrado.", the archive guard's
// sentence or a database sentence otherwise, with nothing changed.
Answer set_customer_archived(const ArchiveInput& input, sqlite3* db);

}  // namespace velno::registers
