// The inventory working set, written as JSON text.
//
// The answer is the one of these queries (kept in the tests as the reference):
//   products   SELECT p.*,b.balance_milli,b.reserved_milli,b.balance_milli-b.reserved_milli AS available_milli
//              FROM inventory_products p JOIN inventory_product_balances b ON b.id=p.id ORDER BY p.name COLLATE NOCASE
//   movements  the source and condition of kMovementSource/kMovementMatch, counted and paged by m.rowid DESC
//   reservations  the same over the view inventory_reservation_balances, by created_at DESC, id DESC
// shaped so that a read costs what its page costs, not what ten years of stock cost:
//  - balances, reserved and received quantities are kept with the connection and brought up to
//    date from the rows added since (stock_sums.hpp), not summed per product and per line;
//  - the lines of purchase orders past draft, which cannot change, are kept as text
//    (purchase_lines.hpp), and the lists answered whole are kept as text while nothing is
//    written, and patched where a change wrote (whole_lists.hpp);
//  - a page is chosen first by the cheapest query that yields the same rows in the same order,
//    and only its rows are read with their joins. Without a search text every movement and
//    every reservation matches (the joined rows always exist: their references are foreign keys),
//    so the count is the table's row count, kept with the whole lists, and the newest
//    reservations come from their order kept with the connection (reservation_order.hpp); with
//    a search text, the folded search texts kept with the connection (movement_search.hpp,
//    reservation_search.hpp) are matched in memory. Inside a transaction that writes, whose rows
//    may yet roll back, the rows' texts are matched in SQL instead, in one pass that counts and
//    picks the page.

#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/kept_with_connection.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "inventory/json_rows.hpp"
#include "inventory/movement_search.hpp"
#include "inventory/paging.hpp"
#include "inventory/reads.hpp"
#include "inventory/reservation_order.hpp"
#include "inventory/reservation_search.hpp"
#include "inventory/whole_lists.hpp"
#include "json/json_text.hpp"
#include "platform/large_buffer.hpp"

namespace velno::inventory {
namespace {

using db::DbError;
using db::SqlValue;
using db::Statement;

constexpr std::int64_t kDefaultPageSize = 50;
constexpr std::uint64_t kMaxOffset = 10'000'000;
constexpr std::uint64_t kMaxLimit = 200;

constexpr std::string_view kMovementSource =
    "inventory_movements m JOIN inventory_products p ON p.id=m.product_id JOIN inventory_events e ON "
    "e.id=m.event_id LEFT JOIN service_orders o ON o.id=m.order_id LEFT JOIN purchase_items pi ON "
    "pi.id=m.purchase_item_id";
constexpr std::string_view kMovementMatch =
    "velno_search(p.sku||' '||p.name||' '||COALESCE(o.number,'')||' '||m.notes||' '||e.employee_name) LIKE ?1 "
    "ESCAPE '\\'";
constexpr std::string_view kMovementColumns =
    "m.*,p.sku,p.name AS product_name,p.unit,o.number AS order_number,pi.purchase_id,e.employee_name,"
    "EXISTS(SELECT 1 FROM inventory_movements rev WHERE rev.reverses_id=m.id) AS reversed";

constexpr db::KeptSlot<MovementSearch> kMovementSearch{"velno.inventory.movement_search"};
constexpr db::KeptSlot<ReservationSearch> kReservationSearch{"velno.inventory.reservation_search"};

// `total`: the count of every movement, the list's size without a search.
std::expected<void, DbError> append_movements(std::string& out, sqlite3* db, std::string_view pattern,
                                              std::string_view needle, const Page& page, bool searching,
                                              std::int64_t total) {
  PageKeys picked;
  if (searching && !db::in_write_transaction(db)) {
    MovementSearch& search = *TRY(db::kept_with_connection(db, kMovementSearch));
    TRY(search.bring_up_to_date(db));
    picked = search.pick(needle, page);
  } else if (searching) {
    picked = TRY(count_and_pick(
        db, sql_text({"SELECT m.rowid FROM ", kMovementSource, " WHERE ", kMovementMatch, " ORDER BY m.rowid DESC"}),
        {pattern}, page));
  } else {
    picked = TRY(pick_page(db, total, "SELECT rowid FROM inventory_movements ORDER BY rowid DESC LIMIT ?1 OFFSET ?2",
                           page));
  }
  out += "\"movements\":";
  TRY(append_rows(out, db,
                  sql_text({"SELECT ", kMovementColumns, " FROM ", kMovementSource,
                       " WHERE m.rowid IN (SELECT value FROM json_each(?1)) ORDER BY m.rowid DESC"}),
                  picked.keys));
  out += ",\"movements_total\":";
  json::append_json_integer(out, picked.total);
  return {};
}

constexpr std::string_view kReservationJoins =
    " JOIN inventory_products p ON p.id=b.product_id JOIN service_orders o ON o.id=b.order_id JOIN "
    "inventory_reservation_entries first ON first.id=b.initial_entry_id JOIN inventory_events actor ON "
    "actor.id=first.event_id LEFT JOIN service_order_materials mat ON mat.id=b.material_id";
constexpr std::string_view kReservationMatch =
    "(?2 IS NULL OR b.order_id=?2) AND velno_search(p.sku||' '||p.name||' '||o.number||' '||first.notes||' '||"
    "actor.employee_name||' '||COALESCE(mat.description,'')) LIKE ?1 ESCAPE '\\'";
// The balance view's columns of the reservation `b`, summed from its own entries through their
// index: the view, asked for one reservation at a time, costs far more.
constexpr std::string_view kReservationColumns =
    "b.id,b.product_id,b.order_id,b.material_id,b.initial_entry_id,b.created_at,"
    "(SELECT coalesce(sum(e.delta_milli),0) FROM inventory_reservation_entries e WHERE e.reservation_id=b.id) "
    "AS remaining_milli,"
    "(SELECT count(e.id) FROM inventory_reservation_entries e WHERE e.reservation_id=b.id) AS version,"
    "(SELECT coalesce(sum(CASE WHEN e.kind='reserve' THEN e.quantity_milli END),0) FROM "
    "inventory_reservation_entries e WHERE e.reservation_id=b.id) AS original_milli,"
    "p.sku,p.name AS product_name,p.unit,p.version AS product_version,o.number AS order_number,o.status AS "
    "order_status,mat.description AS material_description,first.notes,actor.employee_name";

// The reservations page: the matching reservations are found in the table itself (the balance
// view has exactly one row per reservation), and only the page's are summed. `total`: the count
// of every reservation, the list's size without a search or an order.
std::expected<void, DbError> list_reservation_balances(std::string& out, sqlite3* db, std::string_view pattern,
                                                 std::string_view needle, const std::optional<std::string>& order,
                                                 const Page& page, bool searching, std::int64_t total) {
  PageKeys picked;
  if (searching && !db::in_write_transaction(db)) {
    ReservationSearch& search = *TRY(db::kept_with_connection(db, kReservationSearch));
    TRY(search.bring_up_to_date(db));
    picked = search.pick(needle, order, page);
  } else if (searching) {
    picked = TRY(count_and_pick(db,
                                sql_text({"SELECT b.id FROM inventory_reservations b", kReservationJoins, " WHERE ",
                                     kReservationMatch, " ORDER BY b.created_at DESC,b.id DESC"}),
                                {pattern, order}, page));
  } else if (order) {
    picked = TRY(count_then_pick(db, "SELECT count(*) FROM inventory_reservations WHERE order_id=?1",
                                 "SELECT id FROM inventory_reservations WHERE order_id=?1 "
                                 "ORDER BY created_at DESC,id DESC LIMIT ?2 OFFSET ?3",
                                 *order, page));
  } else {
    picked = TRY(newest_reservations(db, total, page));
  }
  out += "\"reservations\":";
  TRY(append_rows(out, db,
                  sql_text({"SELECT ", kReservationColumns, " FROM inventory_reservations b", kReservationJoins,
                            " WHERE b.id IN (SELECT value FROM json_each(?1)) ORDER BY b.created_at DESC,b.id DESC"}),
                  picked.keys));
  out += ",\"reservations_total\":";
  json::append_json_integer(out, picked.total);
  return {};
}

std::expected<void, DbError> append_events(std::string& out, sqlite3* db, std::int64_t total) {
  out += "\"events\":";
  TRY(append_rows(out, db,
                 "SELECT sequence,id,entity_id,action,detail,employee_name,created_at FROM inventory_events "
                 "ORDER BY sequence DESC LIMIT 10"));
  out += ",\"events_recent_only\":true,\"events_total\":";
  json::append_json_integer(out, total);
  return {};
}

// Room for the paged lists and the latest events.
constexpr std::size_t kPagedListsSize = 256 * 1024;

std::expected<void, DbError> write_workspace(std::string& out, sqlite3* db, const InventoryRead& read,
                                             const Page& page) {
  const std::string pattern = db::like_pattern(read.query);
  const std::string needle = db::normalize_search_text(trim_unicode_whitespace(read.query));
  const bool searching = pattern != "%%";
  const auto lists = TRY(whole_lists(db));
  // The text is written into fresh memory on every call; its huge pages make that cost a fault
  // per 2 MiB rather than per 4 KiB (most of the read's time otherwise).
  out.reserve(out.size() + lists->blocks_size + lists->suppliers.size() + kPagedListsSize);
  platform::advise_huge_pages(out.data(), out.capacity());
  out += '{';
  TRY(append_events(out, db, lists->counts.events));
  out += ',';
  TRY(append_movements(out, db, pattern, needle, page, searching, lists->counts.movements));
  lists->append_products_and_purchases(out);
  out += ',';
  TRY(list_reservation_balances(out, db, pattern, needle, read.reservation_order_id, page, searching,
                                lists->counts.reservations));
  out += lists->suppliers;
  out += '}';
  return {};
}

}  // namespace

std::expected<Page, std::string> inventory_page(std::uint64_t offset, std::uint64_t limit) {
  if (offset > kMaxOffset || limit > kMaxLimit) return std::unexpected(std::string(kInvalidPage));
  return Page{static_cast<std::int64_t>(offset), limit == 0 ? kDefaultPageSize : static_cast<std::int64_t>(limit)};
}

std::expected<void, std::string> read_inventory_workspace(std::string& out, sqlite3* db, const InventoryRead& read) {
  const auto page = TRY(inventory_page(read.offset, read.limit));
  TRY(write_workspace(out, db, read, page));
  return {};
}

}  // namespace velno::inventory
