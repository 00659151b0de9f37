// The inventory reads: `load_inventory` (the screen's working set), `load_inventory_history`
// (one page of inventory events) and the working-set read that `change_inventory` also answers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "inventory/paging.hpp"
#include "inventory/records.hpp"

namespace velno::inventory {

inline constexpr auto kInvalidPage = "Página de estoque inválida.";

// A checked page: offset at most 10,000,000, limit at most 200 (0 stands for 50).
std::expected<Page, std::string> inventory_page(std::uint64_t offset, std::uint64_t limit);

// Appends the working set as JSON text {events, events_recent_only, events_total, movements,
// movements_total, products, purchases, reservations, reservations_total, suppliers}: every
// product with its balances, supplier and purchase order with its lines, one page of the
// movements and of the reservations that match the search (the reservations also the order
// filter), and the ten latest events. Runs inside the caller's transaction and reads only; any
// failure answers kInvalidPage or the db_error_message sentence, with `out` then partly written.
std::expected<void, std::string> read_inventory_workspace(std::string& out, sqlite3* db, const InventoryRead& read);

// load_inventory: the page, the search text (0 to 200 characters) and the order filter's id are
// checked before anything is read; then the working set inside one read transaction. The first
// page without a search or filter is kept with the connection while the database is unchanged.
std::expected<bridge::RawJson, std::string> load_inventory(const InventoryRead& read, sqlite3* db);

// load_inventory_history: {events, total}, newest first, of every inventory event or of those
// that concern one record (its own events and those that wrote movements or reservation
// entries of it). Reads only, inside one read transaction.
std::expected<bridge::RawJson, std::string> load_inventory_history(const InventoryHistory& history, sqlite3* db);

}  // namespace velno::inventory
