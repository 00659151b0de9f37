// change_inventory: the one writer of inventory and purchasing data.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "inventory/records.hpp"

namespace velno::inventory {

// Checks the envelope's ids and the size of its command text, then in one write transaction:
// the repetition of `request_id` (the same command answers the current state with nothing
// applied; another is refused), the active employee, the action, one inventory_events row, and
// the working set read after the change. Answers {changed_id, workspace} as JSON text, or one
// sentence with nothing written. The caller holds the database lock and no transaction.
std::expected<bridge::RawJson, std::string> change_inventory(const InventoryCommand& command, sqlite3* db);

}  // namespace velno::inventory
