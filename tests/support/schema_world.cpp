// Shared rows for the schema tests of the later migrations (see schema_world.hpp).
#include "support/schema_world.hpp"

#include <string>

#include "support/schema_fixtures.hpp"

namespace velno::test {

// Builds the shared customer, vehicle and employee rows for every schema version, then stops when
// the stored user_version is below 8, where the service order tables have not been created yet.
void add_order_world(SchemaDb& db) {
  add_customer(db, "c1");
  add_vehicle(db, "v1", "c1", "ABC1D23");
  add_employee(db, "e1");
  if (db.count("PRAGMA user_version") < 8) return;
  add_order(db, "o1", 1, "c1", "v1");
  // The order is moved to "open" before its task and material are added, one status update as
  // move_order applies it.
  move_order(db, "o1", {"open"});
  add_task(db, "t1", "o1");
  add_material(db, "m1", "o1");
  // The material is inserted with minimal values, so its unit is set here to "unit" for products
  // of that unit to serve it.
  db.exec("UPDATE service_order_materials SET unit = 'unit' WHERE id = 'm1'");
}

void add_product(SchemaDb& db, std::string_view id, std::string_view unit) {
  run(db,
      "INSERT INTO inventory_products (id, sku, name, unit) "
      "VALUES (?1, ?1, 'Produto ' || ?1, ?2)",
      {id, unit});
}

// The event is its own entity (entity_id is the id) and its request id is "req-" plus the id, so
// events with distinct ids also get distinct request ids.
void add_inventory_event(SchemaDb& db, std::string_view id, std::string_view action) {
  run(db,
      "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, "
      "employee_id, employee_name) VALUES (?1, 'req-' || ?1, '{}', ?1, ?2, '{}', 'e1', "
      "'Ana Souza')",
      {id, action});
}

void add_movement(SchemaDb& db, std::string_view id, std::string_view product_id,
                  long long quantity_milli, std::string_view kind) {
  // Movement "m1" gets event "ev-m1"; it is inserted before the movement so that event_id names a
  // row that already exists.
  const std::string event = "ev-" + std::string(id);
  add_inventory_event(db, event);
  // run binds text only, so the quantity goes in as its decimal text and the CAST turns it back
  // into an integer: 1500 becomes "1500", then 1500.
  run(db,
      "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, notes) "
      "VALUES (?1, ?2, CAST(?3 AS integer), ?4, ?5, 'Movimento de teste')",
      {id, product_id, std::to_string(quantity_milli), kind, event});
}

void add_account(SchemaDb& db, std::string_view id, bool allow_negative) {
  // The flag is bound as "1" or "0" and cast, since run has no boolean binding.
  run(db,
      "INSERT INTO finance_accounts (id, name, kind, allow_negative) "
      "VALUES (?1, 'Conta ' || ?1, 'bank', CAST(?2 AS integer))",
      {id, allow_negative ? "1" : "0"});
}

void add_finance_event(SchemaDb& db, std::string_view id) {
  run(db,
      "INSERT INTO finance_events (id, request_id, command, entity_id, action, detail, "
      "employee_id, employee_name) VALUES (?1, 'req-' || ?1, '{}', ?1, 'test', '{}', 'e1', "
      "'Ana Souza')",
      {id});
}

void add_opening(SchemaDb& db, std::string_view account_id, long long cents,
                 std::string_view date) {
  // Account "a1" gets entry "open-a1" and event "ev-open-a1"; the SQL rebuilds the event id as
  // 'ev-' || ?1 so both sides match, and a second opening for the same account repeats both ids.
  const std::string id = "open-" + std::string(account_id);
  add_finance_event(db, "ev-" + id);
  run(db,
      "INSERT INTO finance_entries (id, account_id, kind, signed_cents, entry_date, notes, "
      "event_id) VALUES (?1, ?2, 'opening', CAST(?3 AS integer), ?4, 'Saldo inicial', "
      "'ev-' || ?1)",
      {id, account_id, std::to_string(cents), date});
}

void add_title(SchemaDb& db, std::string_view id, int number, std::string_view direction,
               long long amount_cents) {
  // A "receivable" title gets party kind "customer" and customer "c1"; any other direction gets
  // "other", and the CASE without ELSE leaves customer_id NULL.
  run(db,
      "INSERT INTO finance_titles (id, number, direction, description, amount_cents, due_date, "
      "party_kind, customer_id, party_name) VALUES (?1, CAST(?2 AS integer), ?3, "
      "'Título ' || ?1, CAST(?4 AS integer), '2026-03-31', "
      "CASE ?3 WHEN 'receivable' THEN 'customer' ELSE 'other' END, "
      "CASE ?3 WHEN 'receivable' THEN 'c1' END, 'Parte ' || ?1)",
      {id, std::to_string(number), direction, std::to_string(amount_cents)});
}

void add_appointment(SchemaDb& db, std::string_view id, int number, std::string_view starts_at,
                     std::string_view ends_at, std::string_view employee_id,
                     std::string_view vehicle_id) {
  // Customer and plate are copied from the vehicle row; an unknown vehicle id selects nothing, so
  // no row is written and the statement still succeeds. An empty employee id stores NULL for both
  // employee columns, and any other id is stored under the name "Ana Souza". Both offsets are -180
  // minutes.
  run(db,
      "INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, "
      "vehicle_label, employee_id, employee_name, specialty, specialty_label, starts_at, "
      "ends_at, start_offset_minutes, end_offset_minutes) "
      "SELECT ?1, CAST(?2 AS integer), 'Revisão', v.customer_id, v.id, 'Cliente', v.plate, "
      "nullif(?5, ''), CASE WHEN ?5 = '' THEN NULL ELSE 'Ana Souza' END, 'brakes', 'Freios', "
      "?3, ?4, -180, -180 FROM vehicles v WHERE v.id = ?6",
      {id, std::to_string(number), starts_at, ends_at, employee_id, vehicle_id});
}

}  // namespace velno::test
