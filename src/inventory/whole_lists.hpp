// The lists the inventory working set answers whole: every product with its balances, every
// purchase order with its lines, every supplier. On a workshop of years they are tens of
// megabytes that neither a search nor a page changes, so they are kept with the connection and
// answered again while nothing is written. This connection's writes patch them (change_inventory
// answers the working set): only the products, orders and suppliers whose rows were written, or
// on which movements, receipts or reservation entries were written, are written again, in the
// blocks that hold them; the other blocks are shared. A row that is new or moves in its list's
// order has the lists written again whole.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/db_error.hpp"
#include "inventory/json_rows.hpp"
#include "inventory/stock_sums.hpp"

namespace velno::inventory {

// Row counts of the working set's paged lists, kept with the whole lists: counting a million
// movements or events again on every change costs more than the change.
struct ListCounts {
  std::int64_t movements = 0;
  std::int64_t reservations = 0;
  std::int64_t events = 0;
};

// A row of a kept list: the block that holds it and where it lies in that block.
struct PlacedRow {
  std::uint32_t block = 0;
  ListRow row;
};

// Each row's place in its list by id.
using RowPlaces = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

struct WholeLists {
  // ,"products":[…],"purchases":[…] cut into blocks of whole rows of one list each (with the
  // text between rows): a change writes again only the blocks of the rows it changed, and the
  // lists before and after it share the others.
  std::vector<std::shared_ptr<const std::string>> blocks;
  std::size_t blocks_size = 0;       // their bytes together
  std::vector<PlacedRow> products;   // in list order
  std::vector<PlacedRow> purchases;  // the same
  std::shared_ptr<const RowPlaces> product_places, purchase_places;
  std::string suppliers;             // ,"suppliers":[…]
  ListCounts counts;

  void append_products_and_purchases(std::string& out) const;
};

// The whole lists as the caller's transaction sees them: the kept ones, brought up to date
// first where this connection wrote since (only the rows it wrote read again) or read again
// whole when another connection committed. Kept when read outside a transaction that writes.
// Reads only; a failure answers the DbError and leaves the kept lists as they were, or none.
std::expected<std::shared_ptr<const WholeLists>, db::DbError> whole_lists(sqlite3* db);

// The same in a write transaction that has written nothing yet, whose reads are committed rows:
// the lists are kept, so that the change's own answer reads again only the rows it writes.
std::expected<void, db::DbError> prepare_whole_lists(sqlite3* db);

// After a write transaction ended: when `committed` (its COMMIT answered OK), the lists its last
// read saw become the kept ones, so that the next change starts from them rather than patching
// them again. After a rollback or a failed COMMIT they are dropped: they hold what was undone,
// and the connection's generation does not tell (an undone write leaves it where it was).
void keep_whole_lists_committed(sqlite3* db, bool committed);

}  // namespace velno::inventory
