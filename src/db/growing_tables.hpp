// Sums over tables that only grow, kept with the connection and brought up to date by adding
// only the rows appended since they were last read.
//
// A growing table is one whose rows the schema never lets be updated or deleted (its triggers
// abort both) and whose summed columns never change meaning: new rows then take rowids above
// every earlier one, so the rows past the last rowid read are exactly what changed. Anything
// that says a table did not only grow (the last row read gone or holding another id, a row
// count that is not the old count plus the new rows) sums everything again. Nothing changed on
// any connection (the generation) answers at once. Inside a transaction that writes, the rows
// past the kept position may still be rolled back: they are answered but not kept. A sum must
// read nothing that may change after its row was added: a column of another table that may be
// updated (a title's status) would be carried forward stale; one the schema keeps fixed (a
// reservation's product: reservations are never updated) is fine.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::db {

// A growing table as a kept sum reads it.
struct GrowingTable {
  std::string_view rows_after;  // its rows past rowid ?1 in rowid order, the rowid first
  std::string_view id_at;       // the id of its row at rowid ?1
  std::string_view count;       // its row count
};

// How far a growing table has been read: its last row then (rowid and id) and its row count.
struct TablePosition {
  std::int64_t rowid = std::numeric_limits<std::int64_t>::min();  // before every row
  std::string id;
  std::int64_t rows = 0;
};

// Calls `add_row` with each row of `table` past `from` and answers the position after them;
// none when the table is not what was read up to `from` plus those rows. Reads only; the
// engine's failure as a DbError.
std::expected<std::optional<TablePosition>, DbError> read_rows_after(
    sqlite3* db, const GrowingTable& table, const TablePosition& from,
    const std::function<void(const Statement&)>& add_row);

// Sums kept with a connection (through kept_with_connection) over growing tables. `Sums` is
// value-initialisable and movable, adds a row of its `table`-th table with
// `add_row(table, row)` and the sums of rows read after its own with `add_later(Sums&&)`.
template <class Sums>
struct KeptGrowth {
  Generation generation;                 // when brought up to date; the default before the first read
  std::vector<TablePosition> positions;  // how far each table was read
  Sums sums;
};

// The sums as a transaction sees them: the kept ones (or ones read whole and not kept, inside a
// writing transaction) and the rows past them that only a writing transaction sees.
template <class Sums>
class SeenSums {
 public:
  explicit SeenSums(const Sums* kept, Sums recent = {}) : kept_(kept), recent_(std::move(recent)) {}
  explicit SeenSums(std::unique_ptr<Sums> owned) : owned_(std::move(owned)), kept_(owned_.get()) {}
  const Sums& kept() const { return *kept_; }
  const Sums& recent() const { return recent_; }

 private:
  std::unique_ptr<Sums> owned_;
  const Sums* kept_;
  Sums recent_;
};

namespace detail {

// Adds the rows of each table past `positions` to `sums` and moves the positions past them;
// false when a table did not only grow.
template <class Sums>
std::expected<bool, DbError> add_rows_after(sqlite3* db, std::span<const GrowingTable> tables,
                                            std::vector<TablePosition>& positions, Sums& sums) {
  positions.resize(tables.size());
  for (std::size_t table = 0; table < tables.size(); ++table) {
    auto to = TRY(read_rows_after(db, tables[table], positions[table],
                                  [&](const Statement& row) { sums.add_row(table, row); }));
    if (!to) return false;
    positions[table] = std::move(*to);
  }
  return true;
}

}  // namespace detail

// The sums kept under `slot` over `tables`, as the caller's transaction sees them, brought up
// to date as the header comment says. `writing` tells whether the transaction may hold rows of
// its own (in_write_transaction; false in a write transaction that has written nothing yet,
// which then keeps what it reads). Reads only; on a failure the kept sums stay as they were.
template <class Sums>
std::expected<SeenSums<Sums>, DbError> growing_sums(sqlite3* db, KeptSlot<KeptGrowth<Sums>> slot,
                                                    std::span<const GrowingTable> tables, bool writing) {
  const auto now = TRY(current_generation(db));
  auto& kept = *TRY(kept_with_connection(db, slot));
  if (kept.generation == now) return SeenSums<Sums>(&kept.sums);

  if (kept.generation != Generation{}) {
    auto positions = kept.positions;
    Sums later{};
    if (TRY(detail::add_rows_after(db, tables, positions, later))) {
      if (writing) return SeenSums<Sums>(&kept.sums, std::move(later));
      kept.sums.add_later(std::move(later));
      kept.positions = std::move(positions);
      kept.generation = now;
      return SeenSums<Sums>(&kept.sums);
    }
  }

  KeptGrowth<Sums> fresh{};
  if (!TRY(detail::add_rows_after(db, tables, fresh.positions, fresh.sums))) {
    return std::unexpected(other_error(std::string(slot.name) + ": a table changed while it was read"));
  }
  if (writing) return SeenSums<Sums>(std::make_unique<Sums>(std::move(fresh.sums)));
  fresh.generation = now;
  kept = std::move(fresh);
  return SeenSums<Sums>(&kept.sums);
}

}  // namespace velno::db
