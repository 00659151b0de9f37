// Small valid rows for schema tests (see schema_fixtures.hpp).
#include "support/schema_fixtures.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velno::test {

// Prepares one statement, binds every parameter as text in order from `?1`, and steps it once. The
// statement must finish without returning a row; a prepare failure or a step result other than
// DONE becomes a non-fatal test failure. Passing the length lets a `string_view` that is not
// null-terminated serve as SQL.
void run(SchemaDb& db, std::string_view sql, std::initializer_list<std::string_view> params) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db.handle());
    return;
  }
  int index = 1;
  for (const auto param : params) {
    // `SQLITE_TRANSIENT` makes SQLite copy each value at bind time, so the views only need to live
    // until this call returns.
    sqlite3_bind_text(statement, index++, param.data(), static_cast<int>(param.size()),
                      SQLITE_TRANSIENT);
  }
  if (sqlite3_step(statement) != SQLITE_DONE) {
    ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db.handle());
  }
  sqlite3_finalize(statement);
}

void add_customer(SchemaDb& db, std::string_view id, std::string_view document) {
  // The name is derived from the id, so each customer gets a distinct name without one more
  // parameter.
  run(db, "INSERT INTO customers (id, name, document) VALUES (?1, 'Cliente ' || ?1, ?2)",
      {id, document});
}

void add_vehicle(SchemaDb& db, std::string_view id, std::string_view customer_id,
                 std::string_view plate) {
  run(db,
      "INSERT INTO vehicles (id, customer_id, plate, brand, model) "
      "VALUES (?1, ?2, ?3, 'Fiat', 'Uno')",
      {id, customer_id, plate});
}

void add_employee(SchemaDb& db, std::string_view id, std::string_view name) {
  run(db, "INSERT INTO employees (id, name) VALUES (?1, ?2)", {id, name});
}

void add_inspection(SchemaDb& db, std::string_view id, std::string_view vehicle_id) {
  run(db,
      "INSERT INTO inspections (id, vehicle_id, inspected_at) "
      "VALUES (?1, ?2, '2026-03-02T09:30:00-03:00')",
      {id, vehicle_id});
}

void complete_inspection(SchemaDb& db, std::string_view id, std::string_view employee_id) {
  // `responsible` is copied from the employee row inside the same statement. An unknown employee
  // id leaves it NULL.
  run(db,
      "UPDATE inspections SET employee_id = ?2, "
      "responsible = (SELECT name FROM employees WHERE id = ?2), status = 'completed', "
      "completed_at = '2026-03-02T10:00:00.000Z', snapshot = '{}' WHERE id = ?1",
      {id, employee_id});
}

void add_estimate(SchemaDb& db, std::string_view id, int number) {
  const auto text = std::to_string(number);
  // Every parameter is bound as text, so integer columns are filled through a CAST. The same
  // pattern is used for revision numbers, item positions and order numbers below.
  run(db, "INSERT INTO estimates (id, number) VALUES (?1, CAST(?2 AS integer))", {id, text});
}

void add_revision(SchemaDb& db, std::string_view id, std::string_view estimate_id, int revision,
                  std::string_view customer_id, std::string_view vehicle_id) {
  const auto text = std::to_string(revision);
  run(db,
      "INSERT INTO estimate_revisions (id, estimate_id, revision, customer_id, vehicle_id, "
      "issue_date, valid_until, discount_kind, discount_value) "
      "VALUES (?1, ?2, CAST(?3 AS integer), ?4, ?5, '2026-03-02', '2026-03-17', 'fixed', 0)",
      {id, estimate_id, text, customer_id, vehicle_id});
}

void add_estimate_item(SchemaDb& db, std::string_view id, std::string_view revision_id,
                       int position) {
  const auto text = std::to_string(position);
  run(db,
      "INSERT INTO estimate_items (id, revision_id, position, category, description, unit, "
      "quantity_milli, price_cents) "
      "VALUES (?1, ?2, CAST(?3 AS integer), 'brakes', 'Troca de pastilhas', 'service', 1000, "
      "25000)",
      {id, revision_id, text});
}

void issue_revision(SchemaDb& db, std::string_view id) {
  run(db, "UPDATE estimate_revisions SET status = 'issued', snapshot = '{}' WHERE id = ?1", {id});
}

void approve_revision(SchemaDb& db, std::string_view id) {
  run(db, "UPDATE estimate_revisions SET status = 'approved' WHERE id = ?1", {id});
}

void add_order(SchemaDb& db, std::string_view id, int number, std::string_view customer_id,
               std::string_view vehicle_id, std::string_view source_revision_id) {
  const auto text = std::to_string(number);
  // An empty `source_revision_id` gives an order with no source. Both the revision id and its
  // snapshot become NULL together, while a non-empty id gets an empty JSON snapshot. `request_id`
  // is derived from the order id, so each order gets a distinct value.
  run(db,
      "INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
      "vehicle_id, source_revision_id, source_snapshot, identity) "
      "VALUES (?1, CAST(?2 AS integer), 'request-' || ?1, '{}', ?3, ?4, nullif(?5, ''), "
      "CASE WHEN ?5 = '' THEN NULL ELSE '{}' END, '{}')",
      {id, text, customer_id, vehicle_id, source_revision_id});
}

void add_task(SchemaDb& db, std::string_view id, std::string_view order_id,
              std::string_view source_item_id) {
  // An empty `source_item_id` is stored as NULL. Tasks here and materials below then have no
  // estimate item behind them.
  run(db,
      "INSERT INTO service_order_tasks (id, order_id, source_item_id, description, specialty, "
      "priority) VALUES (?1, ?2, nullif(?3, ''), 'Troca de pastilhas', 'brakes', 'normal')",
      {id, order_id, source_item_id});
}

void add_material(SchemaDb& db, std::string_view id, std::string_view order_id,
                  std::string_view source_item_id) {
  run(db,
      "INSERT INTO service_order_materials (id, order_id, source_item_id, description, "
      "quantity_milli, unit, status) "
      "VALUES (?1, ?2, nullif(?3, ''), 'Pastilha de freio', 1000, 'jogo', 'planned')",
      {id, order_id, source_item_id});
}

// Applies each status as its own UPDATE, in the order given, so every step is a separate
// transition for the schema's triggers. A rejected step is reported, and the remaining statuses
// are still attempted.
void move_order(SchemaDb& db, std::string_view id,
                std::initializer_list<std::string_view> statuses) {
  for (const auto status : statuses) {
    run(db, "UPDATE service_orders SET status = ?2 WHERE id = ?1", {id, status});
  }
}

}  // namespace velno::test
