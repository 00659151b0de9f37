// The lists the inventory working set answers whole: every product with its balances, every
// purchase order with its lines, every supplier. On a workshop of years they are tens of
// megabytes that neither a search nor a page changes, so they are kept with the connection and
// answered again while nothing is written. A change (change_inventory answers the working set)
// patches them: only the products, orders and suppliers whose rows it wrote, or on which it
// wrote movements, receipts or reservation entries, are written again; the rest is copied.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "db/db_error.hpp"
#include "inventory/json_rows.hpp"

namespace velno::inventory {

struct WholeLists {
  std::string products_and_purchases;  // ,"products":[…],"purchases":[…]
  std::string suppliers;               // ,"suppliers":[…]
  std::vector<ListRow> products;       // in list order, within products_and_purchases
  std::vector<ListRow> purchases;      // the same
};

// The whole lists as the caller's transaction sees them. Outside a transaction that writes:
// the kept ones, read again first when the database changed. Inside one: the kept ones while
// it has written nothing, patched where it wrote since prepare_whole_lists, else read afresh.
// What a writing transaction answers is kept aside and taken as the kept lists only once its
// commit is seen. Reads only; a failure answers the DbError and leaves the kept lists as they were.
std::expected<std::shared_ptr<const WholeLists>, db::DbError> whole_lists(sqlite3* db);

// In a write transaction that has written nothing yet: brings the kept lists up to date and
// notes the rows the change writes from now on, for whole_lists to patch.
std::expected<void, db::DbError> prepare_whole_lists(sqlite3* db);

// Stops noting rows (the change is over, answered or refused).
std::expected<void, db::DbError> end_whole_lists_change(sqlite3* db);

}  // namespace velno::inventory
