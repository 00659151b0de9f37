// The purchase orders of the working set, with their lines, written as JSON text.
//
// The lines of an order that has left draft never change again: the schema refuses every
// insert, update and delete of a line whose order is not a draft, refuses deleting orders, and
// no status leads back to draft. Their text is therefore kept with the connection once it has
// been read from committed rows, and only the received quantities (which grow with receipts
// and their reversals) are written afresh on every read.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"
#include "inventory/json_rows.hpp"
#include "inventory/stock_sums.hpp"

namespace velno::inventory {

// Appends every purchase order (or those whose id is in `ids`, a JSON array text), highest
// number first, each with `items` (its lines in the order written, each with `received_milli`
// from `sums` and its value) and `total_cents` (the lines' values summed in 128 bits), and adds
// each order's place in `out` to `rows`. Reads only; on a failure `out` is partly written and
// the kept lines are left as they were.
std::expected<void, db::DbError> append_purchases(std::string& out, sqlite3* db, const StockSums& sums,
                                                  std::vector<ListRow>& rows,
                                                  std::optional<std::string_view> ids = std::nullopt);

}  // namespace velno::inventory
