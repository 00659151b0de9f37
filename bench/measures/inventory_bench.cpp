// Inventory on the ten-year workshop: the working set (default page and a search page), the
// history of the busiest product, and one stock entry through change_inventory.
#include <string>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The working set's lists as JSON by SQLite alone: every product with its balances (through the
// schema's view), every supplier, every purchase order with its lines, the newest 50 movements
// and reservations whose texts match ?1 (a lower-cased LIKE pattern; '%' matches all), the
// counts, and the latest ten events.
constexpr auto kWorkspaceJsonSql =
    "SELECT json_object("
    "'products', (SELECT json_group_array(json_object('id', p.id, 'sku', p.sku, 'name', p.name, 'unit', p.unit, "
    "'version', p.version, 'archived_at', p.archived_at, 'balance_milli', b.balance_milli, 'reserved_milli', "
    "b.reserved_milli, 'available_milli', b.balance_milli - b.reserved_milli)) FROM inventory_products p "
    "JOIN inventory_product_balances b ON b.id = p.id),"
    "'suppliers', (SELECT json_group_array(json_object('id', id, 'name', name, 'document', document)) FROM suppliers),"
    "'purchases', (SELECT json_group_array(json_object('id', o.id, 'number', o.number, 'status', o.status, 'items', "
    "(SELECT json_group_array(json_object('id', i.id, 'quantity_milli', i.quantity_milli, 'received_milli', "
    "(SELECT coalesce(sum(quantity_milli), 0) FROM inventory_movements WHERE purchase_item_id = i.id), "
    "'total_cents', (i.quantity_milli * i.unit_cost_cents + 500) / 1000)) FROM purchase_items i "
    "WHERE i.purchase_id = o.id))) FROM purchase_orders o),"
    "'movements', (SELECT json_group_array(json_object('id', m.id, 'quantity_milli', m.quantity_milli, 'sku', p.sku, "
    "'employee_name', e.employee_name)) FROM (SELECT * FROM inventory_movements ORDER BY rowid DESC) m "
    "JOIN inventory_products p ON p.id = m.product_id JOIN inventory_events e ON e.id = m.event_id "
    "LEFT JOIN service_orders o ON o.id = m.order_id "
    "WHERE lower(p.sku || ' ' || p.name || ' ' || coalesce(o.number, '') || ' ' || m.notes || ' ' || "
    "e.employee_name) LIKE ?1 LIMIT 50),"
    "'movements_total', (SELECT count(*) FROM inventory_movements m JOIN inventory_products p ON p.id = m.product_id "
    "JOIN inventory_events e ON e.id = m.event_id LEFT JOIN service_orders o ON o.id = m.order_id "
    "WHERE lower(p.sku || ' ' || p.name || ' ' || coalesce(o.number, '') || ' ' || m.notes || ' ' || "
    "e.employee_name) LIKE ?1),"
    "'reservations', (SELECT json_group_array(json_object('id', r.id, 'remaining_milli', (SELECT "
    "coalesce(sum(delta_milli), 0) FROM inventory_reservation_entries WHERE reservation_id = r.id))) FROM "
    "(SELECT r.* FROM inventory_reservations r JOIN inventory_products p ON p.id = r.product_id "
    "JOIN service_orders o ON o.id = r.order_id WHERE lower(p.sku || ' ' || p.name || ' ' || o.number) LIKE ?1 "
    "ORDER BY r.created_at DESC, r.id DESC LIMIT 50) r),"
    "'events', (SELECT json_group_array(json_object('sequence', sequence, 'action', action, 'detail', detail)) FROM "
    "(SELECT * FROM inventory_events ORDER BY sequence DESC LIMIT 10)),"
    "'events_total', (SELECT count(*) FROM inventory_events))";

// One product's events, newest first, the first page: those whose entity it is and those that
// wrote its movements or its reservation entries.
constexpr auto kProductHistorySql =
    "SELECT json_group_array(json_object('sequence', sequence, 'id', id, 'action', action, 'detail', detail)) FROM ("
    "SELECT * FROM inventory_events WHERE sequence IN (SELECT sequence FROM inventory_events WHERE entity_id = ?1 "
    "UNION SELECT e.sequence FROM inventory_movements m JOIN inventory_events e ON e.id = m.event_id "
    "WHERE m.product_id = ?1 UNION SELECT e.sequence FROM inventory_reservations r JOIN "
    "inventory_reservation_entries re ON re.reservation_id = r.id JOIN inventory_events e ON e.id = re.event_id "
    "WHERE r.product_id = ?1) ORDER BY sequence DESC LIMIT 50)";

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_inventory) {
  bench.read("inventory/load_inventory", Goal::within_ms(50), "load_inventory", R"({"input":{}})", kWorkspaceJsonSql,
             {"%"});
  // A product name that a few hundred products and their movements carry.
  bench.read("inventory/load_inventory_search", Goal::within_ms(50), "load_inventory",
             R"({"input":{"query":"amortecedor"}})", kWorkspaceJsonSql, {"%amortecedor%"});

  const auto busy = bench.scalar(
      "SELECT product_id FROM inventory_movements GROUP BY product_id ORDER BY count(*) DESC, product_id LIMIT 1");
  bench.read("inventory/load_inventory_history_busy_product", Goal::within_ms(50), "load_inventory_history",
             R"({"input":{"entity_id":")" + busy + R"("}})", kProductHistorySql, {busy});

  // One entry of stock a run on the busy product: the command's whole path (decode, checks, one
  // transaction with synchronous FULL, its event row and the working set it answers with) against
  // a bare transaction writing the same three rows. Each movement adds one to the product's
  // version (on both sides), which the next call must quote.
  const auto employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  static std::int64_t version = 0;
  static int serial = 0;
  version = std::stoll(bench.scalar("SELECT version FROM inventory_products WHERE id = ?1", {busy}));
  // The screen has read the working set before it sends a change, as the page does.
  bench.workshop().caller().call("load_inventory", R"({"input":{}})");
  bench.add({.name = "inventory/change_inventory_movement",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench, busy, employee](std::string& error) {
               const auto answer = bench.workshop().caller().call(
                   "change_inventory",
                   R"({"input":{"request_id":"6b1f0000-0000-4000-8000-)" + std::to_string(100000000000 + ++serial) +
                       R"(","employee_id":")" + employee + R"(","action":"movement_create","entity_id":")" + busy +
                       R"(","expected_version":)" + std::to_string(version) +
                       R"(,"payload":{"kind":"in","quantity_milli":1000,"notes":"Entrada de medida"}}})");
               if (!answer.resolved) error = answer.text;
               if (answer.resolved) ++version;
               return answer.resolved;
             }),
             .baseline = timed([&bench, busy, employee](std::string& error) {
               const auto event = "6b1f0000-0000-4000-8000-" + std::to_string(200000000000 + ++serial);
               const bool written = bench.bare_transaction_on_application(
                   {{"INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) "
                     "VALUES(lower(hex(randomblob(16))),?1,1000,'in',?2,'Entrada de base')",
                     {busy, event}},
                    {"UPDATE inventory_products SET version=version+1 WHERE id=?1", {busy}},
                    {"INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
                     "employee_name) VALUES(?1,?1,'{}',?2,'movement_create','{}',?3,'Base')",
                     {event, busy, employee}}})(error);
               if (written) ++version;
               return written;
             })});
}

}  // namespace velno::bench
