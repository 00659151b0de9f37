// The board's `available` member: how many orders and tasks the workshop holds and the distinct
// specialties of all its tasks, whatever the filters.
//
// Counting a ten-year workshop's million tasks and their specialties reads the whole tasks
// table, far too slow for a board that reloads on every keystroke. The totals are therefore
// kept with the connection and brought up to date from what changed since they were taken:
// rows are never deleted (the schema refuses it) and keep growing rowids, so new orders and
// tasks are those past the last rowid seen; a task's specialty changes only through the
// "task" action, whose event row records the specialty before and after. Nothing changed on
// the connection (its change counter) answers at once; a commit by another connection, or
// anything the event log cannot account for, recounts everything. Totals counted inside a
// writing transaction, which may yet roll back, are answered and not kept.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velno::production {

struct BoardTotals {
  std::int64_t orders = 0;
  std::int64_t tasks = 0;
  std::vector<std::string> specialties;  // in byte order
};

// The totals as the database stands, inside the caller's read transaction. Reads only (the
// kept totals live in memory with the connection); db_error_message's sentence on a failure.
std::expected<BoardTotals, std::string> board_totals(sqlite3* db);

}  // namespace velno::production
