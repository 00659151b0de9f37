// The reservations' order kept with the connection (see reservation_order.hpp).
#include "inventory/reservation_order.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

// The first query's columns 1 and 2 are what add_row reads as created_at and id; column 0, the
// rowid, orders the rows added after a given one.
constexpr db::GrowingTable kReservationTables[] = {
    {"SELECT rowid,created_at,id FROM inventory_reservations WHERE rowid>?1 ORDER BY rowid",
     "SELECT id FROM inventory_reservations WHERE rowid=?1", "SELECT count(*) FROM inventory_reservations"},
};

constexpr db::KeptSlot<db::KeptGrowth<ReservationOrder>> kKeptOrder{"velno.inventory.reservation_order"};

}  // namespace

void ReservationOrder::add_row(std::size_t, const db::Statement& row) {
  ascending.insert(Key{row.text(1), row.text(2)});
}

void ReservationOrder::add_later(ReservationOrder&& later) { ascending.merge(later.ascending); }

std::expected<PageKeys, db::DbError> newest_reservations(sqlite3* db, std::int64_t total, const Page& page) {
  const auto seen = TRY(db::growing_sums(db, kKeptOrder, kReservationTables, db::in_write_transaction(db)));
  const auto& kept = seen.kept().ascending;
  const auto& recent = seen.recent().ascending;
  PageKeys picked;
  picked.total = total;
  auto older = kept.rbegin();
  auto newer = recent.rbegin();
  // Both sets ascend, so walking each from its end and taking the greater key each step merges
  // them newest first: kept {a, c} and recent {b} give c, b, a, and with offset 1 and limit 1 only
  // b is written.
  for (std::int64_t at = 0; at < page.offset + page.limit; ++at) {
    const bool from_kept = newer == recent.rend() || (older != kept.rend() && *newer < *older);
    // Both sets are exhausted, so there are fewer reservations than offset plus limit.
    if (from_kept && older == kept.rend()) break;
    const auto& key = from_kept ? *older++ : *newer++;
    if (at < page.offset) continue;
    // A length above one means an id already follows the opening bracket, so a comma separates the
    // next.
    if (picked.keys.size() > 1) picked.keys += ',';
    json::append_json_string_replacing(picked.keys, key.id);
  }
  picked.keys += ']';
  return picked;
}

}  // namespace velno::inventory
