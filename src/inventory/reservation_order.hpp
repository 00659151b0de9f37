// The reservations newest first (`created_at` descending, then `id` descending), kept with the
// connection: no index holds that order, and sorting every reservation of years for the first
// page of the working set (which every change_inventory answers) costs more than the change.
// Reservations are only ever inserted (the schema aborts their updates and deletes), so the kept
// order gains only the rows added since (db/growing_tables.hpp).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <set>
#include <string>

#include "db/db_error.hpp"
#include "db/growing_tables.hpp"
#include "inventory/paging.hpp"

namespace velno::inventory {

struct ReservationOrder {
  struct Key {
    std::string created_at;
    std::string id;
    auto operator<=>(const Key&) const = default;
  };
  std::set<Key> ascending;

  void add_row(std::size_t table, const db::Statement& row);
  void add_later(ReservationOrder&& later);
};

// The page of every reservation, newest first, as the caller's transaction sees them (read or
// write), with `total` (their count) as the list's size. Reads only; the kept order lives in
// memory with the connection and is left as it was on a failure, which answers the DbError.
std::expected<PageKeys, db::DbError> newest_reservations(sqlite3* db, std::int64_t total, const Page& page);

}  // namespace velno::inventory
