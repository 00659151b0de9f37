// Every product's stock balance and reserved quantity and every purchase line's received
// quantity, kept with the connection.
//
// They are sums over the movements and the reservation entries of ten years, far too many to
// sum on every read of the working set (which change_inventory answers too). Both tables only
// grow (the schema aborts every update and delete of them, and a reservation never changes its
// product), so they are brought up to date by adding the rows appended since
// (db/growing_tables.hpp).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/growing_tables.hpp"

namespace velno::inventory {

using SumsByText = TextTable<std::int64_t>;

struct Sums {
  SumsByText balance_by_product;
  SumsByText received_by_line;
  SumsByText reserved_by_product;

  void add_row(std::size_t table, const db::Statement& row);  // a movement (0) or a reservation entry (1)
  void add_later(Sums&& later);
};

// The sums as the caller's transaction sees the database: the kept ones, plus what this
// transaction wrote and may yet roll back.
class StockSums {
 public:
  explicit StockSums(db::SeenSums<Sums> seen) : seen_(std::move(seen)) {}
  std::int64_t balance(std::string_view product_id) const;
  std::int64_t reserved(std::string_view product_id) const;
  std::int64_t received(std::string_view purchase_item_id) const;

 private:
  db::SeenSums<Sums> seen_;
};

// The sums inside the caller's transaction (read or write). Reads only; the kept sums live in
// memory with the connection and are left as they were on a failure, which answers the DbError.
std::expected<StockSums, db::DbError> stock_sums(sqlite3* db);

// Brings the kept sums up to date inside a write transaction that has written nothing yet (its
// rows are all committed ones), so that the reads after its writes add only those writes
// rather than summing ten years again. On a failure the kept sums stay as they were.
std::expected<void, db::DbError> keep_stock_sums_before_writing(sqlite3* db);

}  // namespace velno::inventory
