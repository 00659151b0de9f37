// load_inventory and load_inventory_history: their checks, then one read transaction each.
#include "inventory/reads.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/kept_answer.hpp"
#include "db/statement.hpp"
#include "inventory/paging.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

// The events that concern one record, by the indexes of each way an event can concern it: the
// record is the event's entity; the event wrote a reservation entry of a reservation of that
// product, order or id; it wrote a movement of that product or order, or on a line of that
// purchase order or of an order of that supplier; or its entity is a purchase order of that
// supplier or with a line of that product. Newest first. The same events as the filter
//   ?1 IS NULL OR e.entity_id=?1 OR EXISTS(… reservation entries …) OR EXISTS(… movements …)
//   OR EXISTS(… orders of the supplier …) OR EXISTS(… lines of the product …)
// applied to every event, which reads the whole log.
constexpr std::string_view kRecordEvents =
    "SELECT sequence FROM inventory_events WHERE entity_id=?1 "
    "UNION SELECT e.sequence FROM inventory_reservations rr JOIN inventory_reservation_entries re ON "
    "re.reservation_id=rr.id JOIN inventory_events e ON e.id=re.event_id WHERE rr.product_id=?1 "
    "UNION SELECT e.sequence FROM inventory_reservations rr JOIN inventory_reservation_entries re ON "
    "re.reservation_id=rr.id JOIN inventory_events e ON e.id=re.event_id WHERE rr.order_id=?1 "
    "UNION SELECT e.sequence FROM inventory_reservation_entries re JOIN inventory_events e ON e.id=re.event_id "
    "WHERE re.reservation_id=?1 "
    "UNION SELECT e.sequence FROM inventory_movements m JOIN inventory_events e ON e.id=m.event_id "
    "WHERE m.product_id=?1 "
    "UNION SELECT e.sequence FROM inventory_movements m JOIN inventory_events e ON e.id=m.event_id "
    "WHERE m.order_id=?1 "
    "UNION SELECT e.sequence FROM purchase_items i JOIN inventory_movements m ON m.purchase_item_id=i.id "
    "JOIN inventory_events e ON e.id=m.event_id WHERE i.purchase_id=?1 "
    "UNION SELECT e.sequence FROM purchase_orders p JOIN purchase_items i ON i.purchase_id=p.id "
    "JOIN inventory_movements m ON m.purchase_item_id=i.id JOIN inventory_events e ON e.id=m.event_id "
    "WHERE p.supplier_id=?1 "
    "UNION SELECT e.sequence FROM purchase_orders p JOIN inventory_events e ON e.entity_id=p.id "
    "WHERE p.supplier_id=?1 "
    "UNION SELECT e.sequence FROM purchase_items i JOIN inventory_events e ON e.entity_id=i.purchase_id "
    "WHERE i.product_id=?1 "
    "ORDER BY 1 DESC";

std::expected<std::string, db::DbError> write_history(sqlite3* db, const std::optional<std::string>& entity_id,
                                                      const Page& page) {
  PageKeys picked;
  if (entity_id) {
    picked = TRY(count_and_pick(db, kRecordEvents, {*entity_id}, page));
  } else {
    picked = TRY(count_then_pick(db, "SELECT count(*) FROM inventory_events",
                                 "SELECT sequence FROM inventory_events ORDER BY sequence DESC LIMIT ?1 OFFSET ?2",
                                 std::nullopt, page));
  }
  std::string out = "{\"events\":";
  TRY(append_rows(out, db,
                  "SELECT e.sequence,e.id,e.entity_id,e.action,e.detail,e.employee_name,e.created_at FROM "
                  "inventory_events e WHERE e.sequence IN (SELECT value FROM json_each(?1)) ORDER BY e.sequence DESC",
                  picked.keys));
  out += ",\"total\":";
  json::append_json_integer(out, picked.total);
  out += '}';
  return out;
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptDefaultRead{"velno.inventory.default_read"};

std::expected<std::string, std::string> read_workspace(sqlite3* db, const InventoryRead& read) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  std::string workspace;
  TRY(read_inventory_workspace(workspace, db, read));
  TRY(transaction.commit());
  return workspace;
}

}  // namespace

std::expected<bridge::RawJson, std::string> load_inventory(const InventoryRead& read, sqlite3* db) {
  const auto page = TRY(inventory_page(read.offset, read.limit));
  TRY(check_text_length(read.query, 0, 200));
  if (read.reservation_order_id) TRY(parse_record_id(*read.reservation_order_id));
  // The screen's opening read is kept; searches and pages are cheap and vary with each key.
  const bool default_read = read.query.empty() && page.offset == 0 &&
                            page.limit == TRY(inventory_page(0, 0)).limit && !read.reservation_order_id;
  if (!default_read) return bridge::RawJson{TRY(read_workspace(db, read))};
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptDefaultRead, "", [&] { return read_workspace(db, read); }))};
}

std::expected<bridge::RawJson, std::string> load_inventory_history(const InventoryHistory& history, sqlite3* db) {
  const auto page = TRY(inventory_page(history.offset, history.limit));
  if (history.entity_id) TRY(parse_record_id(*history.entity_id));
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto answer = TRY(write_history(db, history.entity_id, page));
  TRY(transaction.commit());
  return bridge::RawJson{std::move(answer)};
}

}  // namespace velno::inventory
