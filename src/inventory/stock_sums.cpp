// The stock sums kept with the connection (see stock_sums.hpp).
#include "inventory/stock_sums.hpp"

#include <optional>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::inventory {
namespace {

using db::DbError;
using db::Statement;

// How far a growing table has been summed: its last row then (rowid and id) and its row count.
struct Position {
  std::int64_t rowid = 0;
  std::string id;
  std::int64_t rows = 0;
};

struct Kept {
  db::Generation generation;  // when the sums were brought up to date; the default before the first sum
  Position movements;
  Position entries;
  Sums sums;
};

constexpr db::KeptSlot<Kept> kKeptSums{"velno.inventory.stock_sums"};

// A growing table as these sums read it: its rows past ?1 in rowid order, the rowid first.
struct GrowingTable {
  std::string_view rows_after;
  std::string_view id_at;   // the id of the row at rowid ?1
  std::string_view count;
};

constexpr GrowingTable kMovements{
    "SELECT rowid,product_id,quantity_milli,purchase_item_id FROM inventory_movements WHERE rowid>?1 ORDER BY rowid",
    "SELECT id FROM inventory_movements WHERE rowid=?1", "SELECT count(*) FROM inventory_movements"};
constexpr GrowingTable kEntries{
    "SELECT e.rowid,r.product_id,e.delta_milli FROM inventory_reservation_entries e JOIN inventory_reservations r "
    "ON r.id=e.reservation_id WHERE e.rowid>?1 ORDER BY e.rowid",
    "SELECT id FROM inventory_reservation_entries WHERE rowid=?1", "SELECT count(*) FROM inventory_reservation_entries"};

void add_to(SumsByText& sums, std::string_view key, std::int64_t value) {
  if (const auto found = sums.find(key); found != sums.end()) {
    found->second += value;
  } else {
    sums.emplace(std::string(key), value);
  }
}

std::int64_t sum_of(const SumsByText& sums, std::string_view key) {
  if (sums.empty()) return 0;  // spares hashing the key: the sums of a read's own rows are mostly none
  const auto found = sums.find(key);
  return found == sums.end() ? 0 : found->second;
}

void merge_into(SumsByText& into, const SumsByText& from) {
  for (const auto& [key, value] : from) add_to(into, key, value);
}

std::expected<std::int64_t, DbError> scalar(sqlite3* db, std::string_view sql) {
  auto row = TRY(Statement::prepare(db, sql));
  TRY(row.step());
  return row.integer(0);
}

// The id of the row at `rowid`, none when there is no such row.
std::expected<std::optional<std::string>, DbError> id_at(sqlite3* db, const GrowingTable& table, std::int64_t rowid) {
  auto row = TRY(Statement::prepare(db, table.id_at, {rowid}));
  if (!TRY(row.step())) return std::nullopt;
  return row.text(0);
}

// Adds the table's rows past `from` to `sums` and answers the position after them, or none
// when the table is not `from` plus those rows.
template <class AddRow>
std::expected<std::optional<Position>, DbError> add_rows_after(sqlite3* db, const GrowingTable& table,
                                                                const Position& from, AddRow add_row) {
  if (from.rowid > 0 && TRY(id_at(db, table, from.rowid)) != from.id) return std::nullopt;
  Position to = from;
  auto rows = TRY(Statement::prepare(db, table.rows_after, {from.rowid}));
  while (TRY(rows.step())) {
    add_row(rows);
    to.rowid = rows.integer(0);
    ++to.rows;
  }
  if (TRY(scalar(db, table.count)) != to.rows) return std::nullopt;
  if (to.rowid != from.rowid) to.id = TRY(id_at(db, table, to.rowid)).value_or("");
  return to;
}

// Adds the rows past the kept positions to `sums`; false when the tables did not only grow.
std::expected<bool, DbError> add_new_rows(sqlite3* db, Kept& positions, Sums& sums) {
  const auto movements = TRY(add_rows_after(db, kMovements, positions.movements, [&](const Statement& row) {
    const std::int64_t quantity = row.integer(2);
    add_to(sums.balance_by_product, row.text_view(1), quantity);
    if (!row.is_null(3)) add_to(sums.received_by_line, row.text_view(3), quantity);
  }));
  if (!movements) return false;
  const auto entries = TRY(add_rows_after(db, kEntries, positions.entries, [&](const Statement& row) {
    add_to(sums.reserved_by_product, row.text_view(1), row.integer(2));
  }));
  if (!entries) return false;
  positions.movements = *movements;
  positions.entries = *entries;
  return true;
}

// Every row summed from the start.
std::expected<Kept, DbError> sum_everything(sqlite3* db) {
  Kept kept;
  if (!TRY(add_new_rows(db, kept, kept.sums))) {
    return std::unexpected(db::other_error("inventory sums: a table changed while it was read"));
  }
  return kept;
}

}  // namespace

StockSums::StockSums(const Sums* kept, std::unique_ptr<Sums> owned, Sums recent)
    : owned_(std::move(owned)), base_(owned_ ? owned_.get() : kept), recent_(std::move(recent)) {}

std::int64_t StockSums::balance(std::string_view product_id) const {
  return sum_of(base_->balance_by_product, product_id) + sum_of(recent_.balance_by_product, product_id);
}

std::int64_t StockSums::reserved(std::string_view product_id) const {
  return sum_of(base_->reserved_by_product, product_id) + sum_of(recent_.reserved_by_product, product_id);
}

std::int64_t StockSums::received(std::string_view purchase_item_id) const {
  return sum_of(base_->received_by_line, purchase_item_id) + sum_of(recent_.received_by_line, purchase_item_id);
}

namespace {

// The sums as the transaction sees them; `writing` tells whether it may hold rows of its own.
std::expected<StockSums, DbError> sums_seen(sqlite3* db, bool writing) {
  const auto now = TRY(db::current_generation(db));
  Kept& kept = *TRY(db::kept_with_connection(db, kKeptSums));
  if (kept.generation == now) return StockSums(&kept.sums, {}, {});

  const bool summed = kept.generation != db::Generation{};
  Kept moved = {.generation = now, .movements = kept.movements, .entries = kept.entries, .sums = {}};
  if (summed && TRY(add_new_rows(db, moved, moved.sums))) {
    if (writing) return StockSums(&kept.sums, {}, std::move(moved.sums));
    merge_into(kept.sums.balance_by_product, moved.sums.balance_by_product);
    merge_into(kept.sums.received_by_line, moved.sums.received_by_line);
    merge_into(kept.sums.reserved_by_product, moved.sums.reserved_by_product);
    kept.generation = now;
    kept.movements = std::move(moved.movements);
    kept.entries = std::move(moved.entries);
    return StockSums(&kept.sums, {}, {});
  }

  auto fresh = TRY(sum_everything(db));
  if (writing) return StockSums(nullptr, std::make_unique<Sums>(std::move(fresh.sums)), {});
  fresh.generation = now;
  kept = std::move(fresh);
  return StockSums(&kept.sums, {}, {});
}

}  // namespace

std::expected<StockSums, DbError> stock_sums(sqlite3* db) {
  return sums_seen(db, db::in_write_transaction(db));
}

std::expected<void, DbError> keep_stock_sums_before_writing(sqlite3* db) {
  TRY(sums_seen(db, false));
  return {};
}

}  // namespace velno::inventory
