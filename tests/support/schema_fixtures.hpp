// Small valid rows for schema tests: each helper inserts one record with the given
// identifiers and otherwise minimal values, and fails the current test when the insert fails.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/schema_db.hpp"

namespace velno::test {

// The engine runs an ON DELETE RESTRICT reference as a trigger of its own: deleting a
// referenced row fails at once with SQLITE_CONSTRAINT_TRIGGER and this message, not with
// SQLITE_CONSTRAINT_FOREIGNKEY (that code comes from references tested at statement end).
inline constexpr const char* kDeleteRestricted = "FOREIGN KEY constraint failed";

// Runs one statement with text parameters bound to ?1..?n; a failure fails the current test.
void run(SchemaDb& db, std::string_view sql, std::initializer_list<std::string_view> params);

// Registers (migrations 1 and 2).
void add_customer(SchemaDb& db, std::string_view id, std::string_view document = "");
void add_vehicle(SchemaDb& db, std::string_view id, std::string_view customer_id,
                 std::string_view plate);

// Employees (migration 4): active, named "Ana Souza" unless told otherwise.
void add_employee(SchemaDb& db, std::string_view id, std::string_view name = "Ana Souza");

// Inspections (migration 3): a draft with no employee.
void add_inspection(SchemaDb& db, std::string_view id, std::string_view vehicle_id);
// Completes a draft inspection under an active employee whose name becomes `responsible`
// (needs migration 4).
void complete_inspection(SchemaDb& db, std::string_view id, std::string_view employee_id);

// Estimates (migration 5): a header, a draft revision with a fixed discount of 0, one item.
void add_estimate(SchemaDb& db, std::string_view id, int number);
void add_revision(SchemaDb& db, std::string_view id, std::string_view estimate_id, int revision,
                  std::string_view customer_id, std::string_view vehicle_id);
void add_estimate_item(SchemaDb& db, std::string_view id, std::string_view revision_id,
                       int position);
// Moves a revision along "draft" -> "issued" (with a snapshot) and "issued" -> "approved".
void issue_revision(SchemaDb& db, std::string_view id);
void approve_revision(SchemaDb& db, std::string_view id);

// Service orders (migration 8): a draft order, without a source unless one is given (its
// source snapshot is then "{}"), a pending task and a planned material.
void add_order(SchemaDb& db, std::string_view id, int number, std::string_view customer_id,
               std::string_view vehicle_id, std::string_view source_revision_id = "");
void add_task(SchemaDb& db, std::string_view id, std::string_view order_id,
              std::string_view source_item_id = "");
void add_material(SchemaDb& db, std::string_view id, std::string_view order_id,
                  std::string_view source_item_id = "");
// Moves an order through the given statuses in order, one update per status.
void move_order(SchemaDb& db, std::string_view id, std::initializer_list<std::string_view> statuses);

}  // namespace velno::test
