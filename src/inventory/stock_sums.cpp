// The stock sums kept with the connection (see stock_sums.hpp).
#include "inventory/stock_sums.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"

namespace velno::inventory {
namespace {

using db::DbError;

// One entry per table, each with a select of the rows after rowid ?1 in rowid order, a select of
// the id at a rowid, and a row count. Entries carry only their reservation, so they join it for
// the product. The columns are those `add_row` reads.
constexpr db::GrowingTable kSummedTables[] = {
    {"SELECT rowid,product_id,quantity_milli,purchase_item_id FROM inventory_movements WHERE rowid>?1 ORDER BY rowid",
     "SELECT id FROM inventory_movements WHERE rowid=?1", "SELECT count(*) FROM inventory_movements"},
    {"SELECT e.rowid,r.product_id,e.delta_milli FROM inventory_reservation_entries e JOIN inventory_reservations r "
     "ON r.id=e.reservation_id WHERE e.rowid>?1 ORDER BY e.rowid",
     "SELECT id FROM inventory_reservation_entries WHERE rowid=?1",
     "SELECT count(*) FROM inventory_reservation_entries"},
};
// Index of the movements in `kSummedTables`, and the `table` that `add_row` receives for a
// movement.
constexpr std::size_t kMovements = 0;

constexpr db::KeptSlot<db::KeptGrowth<Sums>> kKeptSums{"velno.inventory.stock_sums"};

void add_to(SumsByText& sums, std::string_view key, std::int64_t value) { sums[key] += value; }

// A key with no sum reads as 0.
std::int64_t sum_of(const SumsByText& sums, std::string_view key) {
  if (sums.empty()) return 0;  // spares hashing the key: the sums of a read's own rows are mostly none
  const auto* sum = sums.find(key);
  return sum ? *sum : 0;
}

// Adds each of `from`'s sums to the same key in `into`; keys only in `into` stay as they are.
void merge_into(SumsByText& into, const SumsByText& from) {
  from.for_each([&](std::string_view key, std::int64_t value) { add_to(into, key, value); });
}

}  // namespace

// A movement adds its quantity to its product's balance and, only when it names a purchase line,
// to that line's received sum. A movement of 5000 on line L adds 5000 to both. An entry adds its
// delta to its product's reserved sum.
void Sums::add_row(std::size_t table, const db::Statement& row) {
  if (table == kMovements) {
    const std::int64_t quantity = row.integer(2);
    add_to(balance_by_product, row.text_view(1), quantity);
    if (!row.is_null(3)) add_to(received_by_line, row.text_view(3), quantity);
  } else {
    add_to(reserved_by_product, row.text_view(1), row.integer(2));
  }
}

// Merging only adds, so the order in which batches are folded in does not change the totals.
void Sums::add_later(Sums&& later) {
  merge_into(balance_by_product, later.balance_by_product);
  merge_into(received_by_line, later.received_by_line);
  merge_into(reserved_by_product, later.reserved_by_product);
}

std::int64_t StockSums::balance(std::string_view product_id) const {
  // The kept sum plus the recent one: for example, kept 10000 and recent −2000 answer 8000.
  return sum_of(seen_.kept().balance_by_product, product_id) + sum_of(seen_.recent().balance_by_product, product_id);
}

std::int64_t StockSums::reserved(std::string_view product_id) const {
  return sum_of(seen_.kept().reserved_by_product, product_id) + sum_of(seen_.recent().reserved_by_product, product_id);
}

std::int64_t StockSums::received(std::string_view purchase_item_id) const {
  return sum_of(seen_.kept().received_by_line, purchase_item_id) +
         sum_of(seen_.recent().received_by_line, purchase_item_id);
}

std::expected<StockSums, DbError> stock_sums(sqlite3* db) {
  // Whether the connection is in a write transaction is passed on; the function that keeps the
  // sums before writing passes false.
  return StockSums(TRY(db::growing_sums(db, kKeptSums, kSummedTables, db::in_write_transaction(db))));
}

std::expected<void, DbError> keep_stock_sums_before_writing(sqlite3* db) {
  // The sums themselves are discarded; only their update in memory is wanted.
  TRY(db::growing_sums(db, kKeptSums, kSummedTables, false));
  return {};
}

}  // namespace velno::inventory
