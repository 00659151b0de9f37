// The archive toggle shared by customers, vehicles and employees.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include "registers/records.hpp"

namespace velno::registers {

enum class ArchiveTable { customers, vehicles, employees };

// Archives (keeping the first archive instant) or restores the row whose id is exactly
// `input.id`, moving its updated_at. "Identificador inválido." for an id that is not one,
// `not_found` when no row has it, the schema's refusal (an archived owner, a customer with
// active vehicles …) or another database failure as db_error_message's sentence; nothing is
// changed on a refusal.
std::expected<void, std::string> set_archived(sqlite3* db, ArchiveTable table, const ArchiveInput& input,
                                              std::string_view not_found);

}  // namespace velno::registers
