// Shared rows for the schema tests of the later migrations (production, inventory, finance,
// agenda): each helper inserts valid rows and fails the current test when an insert fails.
#pragma once

#include <string_view>

#include "support/schema_db.hpp"

namespace velno::test {

// Customer "c1" owning vehicle "v1" and the active employee "e1" ("Ana Souza"); from migration 8
// also the open order "o1" (number 1) with the pending task "t1" and the planned material "m1",
// counted in "unit" so that products in that unit can serve it.
void add_order_world(SchemaDb& db);

// Inventory (migration 10): a product with SKU equal to its id, and stock movements written
// with an inventory event of their own ("ev-" + movement id) by employee "e1".
void add_product(SchemaDb& db, std::string_view id, std::string_view unit = "unit");
void add_inventory_event(SchemaDb& db, std::string_view id, std::string_view action = "stock");
void add_movement(SchemaDb& db, std::string_view id, std::string_view product_id,
                  long long quantity_milli, std::string_view kind = "in");

// Finance (migration 11): an account named after its id, an event by employee "e1", an opening
// entry ("open-" + account id, with event "ev-open-" + account id), and a manual title:
// receivable from customer "c1", or payable to another party.
void add_account(SchemaDb& db, std::string_view id, bool allow_negative = false);
void add_finance_event(SchemaDb& db, std::string_view id);
void add_opening(SchemaDb& db, std::string_view account_id, long long cents,
                 std::string_view date = "2026-03-01");
void add_title(SchemaDb& db, std::string_view id, int number, std::string_view direction,
               long long amount_cents);

// Agenda (migration 12): an appointment of vehicle "v1" (customer "c1") unless told otherwise,
// scheduled between two UTC instants, with an optional employee.
void add_appointment(SchemaDb& db, std::string_view id, int number, std::string_view starts_at,
                     std::string_view ends_at, std::string_view employee_id = "",
                     std::string_view vehicle_id = "v1");

}  // namespace velno::test
