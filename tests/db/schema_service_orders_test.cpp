// Service orders with their tasks, materials and event log (migration 8).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// A SET clause with no WHERE; callers append further assignments and the WHERE. A bare status
// change to 'delivered' fails a CHECK (see ClosedOrderChangesOnlyByDelivery), so the delivered_at,
// delivered_by and delivered_name columns are set along with it.
constexpr auto kDeliver =
    "UPDATE service_orders SET status = 'delivered', delivered_at = '2026-03-05T12:00:00.000Z', "
    "delivered_by = 'ana', delivered_name = 'Ana Souza' ";

// Builds the SQL by splicing `id` in quotes, so it is only fit for the fixed ids used here.
// completed_at is set with the status because completing a task without it fails a CHECK (see
// CompletionNeedsFinishedTasks).
std::string complete_task(const std::string& id) {
  return "UPDATE service_order_tasks SET status = 'completed', "
         "completed_at = '2026-03-04T12:00:00.000Z' WHERE id = '" + id + "'";
}

// Customers "c1" (vehicle "v1", inspection "i1") and "c2" (vehicle "v2"); employee "ana";
// revision "r1" approved with items "it1" and "it2"; revision "r2" issued with item "it3";
// order "free" without a source, with task "t1" and material "m1"; order "sourced" from "r1".
class ServiceOrderSchema : public ::testing::Test {
 protected:
  // Builds the schema at migration 8 and seeds it. r1 ends approved, while r2 is only issued; the
  // tests rely on that difference, since an order sourced from a merely issued revision is refused
  // until approve_revision runs on it. "sourced" takes r1 as its source, so r1 is approved before
  // that order is added.
  ServiceOrderSchema() : db(8) {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    add_customer(db, "c2");
    add_vehicle(db, "v2", "c2", "BBB2B22");
    add_employee(db, "ana");
    add_inspection(db, "i1", "v1");
    add_estimate(db, "e1", 1);
    add_revision(db, "r1", "e1", 1, "c1", "v1");
    add_estimate_item(db, "it1", "r1", 0);
    add_estimate_item(db, "it2", "r1", 1);
    issue_revision(db, "r1");
    approve_revision(db, "r1");
    add_estimate(db, "e2", 2);
    add_revision(db, "r2", "e2", 1, "c1", "v1");
    add_estimate_item(db, "it3", "r2", 0);
    issue_revision(db, "r2");
    add_order(db, "free", 1, "c1", "v1");
    add_task(db, "t1", "free");
    add_material(db, "m1", "free");
    add_order(db, "sourced", 2, "c1", "v1", "r1");
  }

  // Adds a note event to order "free" through bound parameters. Reusing a request_id makes the
  // insert fail with UNIQUE, which EventsAndColumnRules relies on.
  void add_event(const std::string& id, const std::string& request_id) {
    run(db,
        "INSERT INTO service_order_events (id, order_id, request_id, command, action, detail) "
        "VALUES (?1, 'free', ?2, '{}', 'note', '{}')",
        {id, request_id});
  }

  SchemaDb db;
};

// The setup gives each case a row in the state it needs. "gone" is cancelled, so editing it hits
// the closed check. t2 is cancelled, so editing its notes hits the frozen check. "free" is in
// progress, so completing it reaches the unfinished-task check, and delivering it straight from
// there is an invalid transition. ev1 exists, so the event UPDATE and DELETE statements touch a
// row.
TEST_F(ServiceOrderSchema, AbortCodes) {
  add_order(db, "gone", 3, "c1", "v1");
  move_order(db, "gone", {"cancelled"});
  add_task(db, "t2", "free");
  db.exec("UPDATE service_order_tasks SET status = 'cancelled' WHERE id = 't2'");
  move_order(db, "free", {"open", "in_progress"});
  add_event("ev1", "req-1");
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM service_orders WHERE id = 'free'", "service_order_no_delete"},
      {"UPDATE service_orders SET number = 99 WHERE id = 'free'", "service_order_identity_frozen"},
      {"INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
       "vehicle_id, identity) VALUES ('o9', 9, 'req-o9', '{}', 'c1', 'v2', '{}')",
       "service_order_link_invalid"},
      {"UPDATE service_orders SET status = 'delivered' WHERE id = 'free'",
       "service_order_transition_invalid"},
      {"UPDATE service_orders SET notes = 'x' WHERE id = 'gone'", "service_order_closed"},
      {"UPDATE service_orders SET status = 'completed' WHERE id = 'free'",
       "service_order_unfinished_tasks"},
      {"UPDATE service_order_events SET action = 'x'", "service_order_history_immutable"},
      {"DELETE FROM service_order_events", "service_order_history_immutable"},
      {"UPDATE service_order_tasks SET order_id = 'sourced' WHERE id = 't1'",
       "service_order_item_frozen"},
      {"DELETE FROM service_order_tasks WHERE id = 't1'", "service_order_item_no_delete"},
      {"DELETE FROM service_order_materials WHERE id = 'm1'", "service_order_item_no_delete"},
      {"INSERT INTO service_order_tasks (id, order_id, source_item_id, description, specialty, "
       "priority) VALUES ('t9', 'free', 'it1', 'Troca', 'brakes', 'normal')",
       "service_order_item_source_invalid"},
      {"UPDATE service_order_tasks SET notes = 'x' WHERE id = 't2'", "service_order_task_frozen"},
      {"UPDATE service_order_tasks SET status = 'completed', "
       "completed_at = '2026-03-04T12:00:00.000Z' WHERE id = 't1'",
       "service_order_task_transition_invalid"},
  };
  // RAISE(ABORT) undoes only the failing statement, so each case runs against the same unchanged
  // state. Worked cases: order o9 pairs c1 with v2, which belongs to c2, so the link is invalid.
  // Task t9 names it1 on "free", which has no source revision. t1 is completed straight from its
  // initial status without being started first.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(ServiceOrderSchema, LinksToVehicleInspectionAndSourceRevision) {
  // The number is computed as 1 + max(number). With the fixture's orders 1 and 2, o1 gets 3 and o2
  // gets 4, so the number never causes a clash. `values` supplies customer, vehicle, inspection,
  // source revision and snapshot, in that order.
  const auto order = [](const std::string& id, const std::string& values) {
    return "INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
           "vehicle_id, inspection_id, source_revision_id, source_snapshot, identity) VALUES ('" +
           id + "', (SELECT 1 + max(number) FROM service_orders), 'req-' || '" + id + "', '{}', " +
           values + ", '{}')";
  };
  // v2 belongs to c2, not c1.
  EXPECT_ABORT(db, order("o1", "'c1', 'v2', NULL, NULL, NULL"), "service_order_link_invalid");
  // No inspection with the id 'missing' exists.
  EXPECT_ABORT(db, order("o1", "'c1', 'v1', 'missing', NULL, NULL"),
               "service_order_link_invalid");
  // The order's inspection must be the source revision's (none here).
  EXPECT_ABORT(db, order("o1", "'c1', 'v1', 'i1', 'r1', '{}'"), "service_order_link_invalid");
  // r2 has been issued but not approved yet.
  EXPECT_ABORT(db, order("o1", "'c1', 'v1', NULL, 'r2', '{}'"), "service_order_link_invalid");
  approve_revision(db, "r2");
  // Together with the next case, this shows that source_revision_id and source_snapshot must be
  // both NULL or both set.
  EXPECT_EXT_CODE(db, order("o1", "'c1', 'v1', NULL, 'r2', NULL"), SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, order("o1", "'c1', 'v1', NULL, NULL, '{}'"), SQLITE_CONSTRAINT_CHECK);
  db.exec(order("o1", "'c1', 'v1', NULL, 'r2', '{}'"));
  // o2 differs from o1 in id, number and request_id but reuses revision r2, so the insert is
  // refused with UNIQUE.
  EXPECT_EXT_CODE(db, order("o2", "'c1', 'v1', NULL, 'r2', '{}'"), SQLITE_CONSTRAINT_UNIQUE);
  // i1 is an inspection of v1, and with no source revision there is no revision inspection for it
  // to disagree with.
  db.exec(order("o2", "'c1', 'v1', 'i1', NULL, NULL"));
}

TEST_F(ServiceOrderSchema, TasksAndMaterialsComeOnlyFromTheOrdersOwnRevision) {
  const auto task = [](const char* id, const char* order, const char* item) {
    return std::string("INSERT INTO service_order_tasks (id, order_id, source_item_id, "
                       "description, specialty, priority) VALUES ('") +
           id + "', '" + order + "', '" + item + "', 'Troca', 'brakes', 'normal')";
  };
  const auto material = [](const char* id, const char* order, const char* item) {
    return std::string("INSERT INTO service_order_materials (id, order_id, source_item_id, "
                       "description, quantity_milli, unit, status) VALUES ('") +
           id + "', '" + order + "', '" + item + "', 'Pastilha', 1000, 'jogo', 'planned')";
  };
  // "free" has no source revision, so any source item is refused.
  EXPECT_ABORT(db, task("t9", "free", "it1"), "service_order_item_source_invalid");
  // it3 belongs to r2, while "sourced" comes from r1.
  EXPECT_ABORT(db, task("t9", "sourced", "it3"), "service_order_item_source_invalid");
  EXPECT_ABORT(db, material("m9", "sourced", "it3"), "service_order_item_source_invalid");
  // it1 and it2 are both items of r1, the source of "sourced".
  db.exec(task("t9", "sourced", "it1"));
  db.exec(material("m9", "sourced", "it2"));
  // The source is fixed once the row exists.
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET source_item_id = 'it2' WHERE id = 't9'",
               "service_order_item_frozen");
  EXPECT_ABORT(db, "UPDATE service_order_materials SET source_item_id = NULL WHERE id = 'm9'",
               "service_order_item_frozen");
  // On insert the source is judged before the order's state.
  move_order(db, "sourced", {"cancelled"});
  EXPECT_ABORT(db, task("t10", "sourced", "it3"), "service_order_item_source_invalid");
  // With "sourced" cancelled, it3 still reports a bad source, while the valid it2 gets past that
  // check and only then meets the closed order.
  EXPECT_ABORT(db, task("t10", "sourced", "it2"), "service_order_closed");
  EXPECT_ABORT(db, material("m10", "sourced", "it1"), "service_order_closed");
}

TEST_F(ServiceOrderSchema, CompletionNeedsFinishedTasks) {
  // t1 is still in its initial status here.
  move_order(db, "free", {"open"});
  // Judged before the transition, which would refuse "open" to "completed" as well.
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'completed' WHERE id = 'free'",
               "service_order_unfinished_tasks");
  move_order(db, "free", {"in_progress"});
  db.exec("UPDATE service_order_tasks SET status = 'cancelled' WHERE id = 't1'");
  // t1 is cancelled and is the only task, yet completion is still refused. After t2 is completed
  // below, completion succeeds with t1 still cancelled. So a cancelled task neither blocks
  // completion nor satisfies it.
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'completed' WHERE id = 'free'",
               "service_order_unfinished_tasks");
  add_task(db, "t2", "free");
  db.exec("UPDATE service_order_tasks SET status = 'in_progress' WHERE id = 't2'");
  // A completed status without completed_at fails a CHECK; complete_task sets both.
  EXPECT_EXT_CODE(db, "UPDATE service_order_tasks SET status = 'completed' WHERE id = 't2'",
                  SQLITE_CONSTRAINT_CHECK);
  db.exec(complete_task("t2"));
  move_order(db, "free", {"completed"});
  EXPECT_EQ(db.scalar("SELECT status FROM service_orders WHERE id = 'free'"), "completed");
}

TEST_F(ServiceOrderSchema, ClosedOrderChangesOnlyByDelivery) {
  // Brings "free" to completed by the allowed path: order in progress, then task started and
  // completed.
  move_order(db, "free", {"open", "in_progress"});
  db.exec("UPDATE service_order_tasks SET status = 'in_progress' WHERE id = 't1'");
  db.exec(complete_task("t1"));
  move_order(db, "free", {"completed"});

  const struct {
    std::string sql;
    const char* code;
  } refused[] = {
      {"UPDATE service_orders SET status = 'in_progress' WHERE id = 'free'",
       "service_order_closed"},
      {"UPDATE service_orders SET notes = 'x' WHERE id = 'free'", "service_order_closed"},
      {std::string(kDeliver) + ", notes = 'Entregue' WHERE id = 'free'", "service_order_closed"},
      {"INSERT INTO service_order_tasks (id, order_id, description, specialty, priority) "
       "VALUES ('t9', 'free', 'Lavar', 'other', 'low')",
       "service_order_closed"},
      {"INSERT INTO service_order_materials (id, order_id, description, quantity_milli, unit, "
       "status) VALUES ('m9', 'free', 'Cera', 1000, 'un', 'planned')",
       "service_order_closed"},
      {"UPDATE service_order_materials SET status = 'used' WHERE id = 'm1'",
       "service_order_item_frozen"},
  };
  for (const auto& c : refused) EXPECT_ABORT(db, c.sql, c.code);

  EXPECT_EXT_CODE(db, "UPDATE service_orders SET status = 'delivered' WHERE id = 'free'",
                  SQLITE_CONSTRAINT_CHECK);
  // Delivery together with a version bump is accepted. Once delivered, a bare version bump or a
  // cancellation is refused as closed.
  db.exec(std::string(kDeliver) + ", version = version + 1 WHERE id = 'free'");
  EXPECT_ABORT(db, "UPDATE service_orders SET version = version + 1 WHERE id = 'free'",
               "service_order_closed");
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'cancelled' WHERE id = 'free'",
               "service_order_closed");

  // A cancelled order cannot be reopened; its unfinished task is frozen with it.
  add_order(db, "gone", 3, "c1", "v1");
  // g1 is left in progress when its order is cancelled, so it is still unfinished at that point.
  add_task(db, "g1", "gone");
  db.exec("UPDATE service_order_tasks SET status = 'in_progress' WHERE id = 'g1'");
  move_order(db, "gone", {"cancelled"});
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'open' WHERE id = 'gone'",
               "service_order_closed");
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET status = 'paused' WHERE id = 'g1'",
               "service_order_item_frozen");
}

TEST_F(ServiceOrderSchema, TaskTriggerOrder) {
  db.exec("UPDATE service_order_tasks SET status = 'cancelled' WHERE id = 't1'");
  // Changing status away from cancelled fails on the transition check rather than the frozen
  // check. A notes-only change, by contrast, reports task_frozen.
  EXPECT_ABORT(db, complete_task("t1"), "service_order_task_transition_invalid");
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET notes = 'x' WHERE id = 't1'",
               "service_order_task_frozen");
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET status = 'paused' WHERE id = 't1'",
               "service_order_task_transition_invalid");
  add_task(db, "t2", "free");
  // An allowed path: in_progress, paused, back to in_progress, then completed.
  const char* path[] = {"in_progress", "paused", "in_progress"};
  for (const auto* status : path) {
    run(db, "UPDATE service_order_tasks SET status = ?1 WHERE id = 't2'", {status});
  }
  db.exec(complete_task("t2"));
  // A completed task, like a cancelled one, refuses further edits.
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET employee_id = 'ana' WHERE id = 't2'",
               "service_order_task_frozen");
}

TEST_F(ServiceOrderSchema, EventsAndColumnRules) {
  add_event("ev1", "req-1");
  const struct {
    std::string sql;
    int extended_code;
  } cases[] = {
      {"INSERT INTO service_order_events (id, order_id, request_id, command, action, detail) "
       "VALUES ('ev2', 'free', 'req-1', '{}', 'note', '{}')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO service_order_events (id, order_id, request_id, command, action, detail) "
       "VALUES ('ev2', 'free', 'req-2', 'note', 'note', '{}')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
       "vehicle_id, identity) VALUES ('o9', 9, 'request-free', '{}', 'c1', 'v1', '{}')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
       "vehicle_id, identity) VALUES ('o9', 0, 'req-o9', '{}', 'c1', 'v1', '{}')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
       "vehicle_id, identity) VALUES ('o9', 9, 'req-o9', '{}', 'c1', 'v1', '')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, "
       "vehicle_id, identity, status) VALUES ('o9', 9, 'req-o9', '{}', 'c1', 'v1', '{}', "
       "'paused')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_order_tasks (id, order_id, description, specialty, priority) "
       "VALUES ('t9', 'free', 'Lavar', '', 'low')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_order_tasks (id, order_id, description, specialty, priority) "
       "VALUES ('t9', 'free', 'Lavar', 'other', 'critical')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_order_materials (id, order_id, description, quantity_milli, unit, "
       "status) VALUES ('m9', 'free', 'Cera', 1000000001, 'un', 'planned')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_order_materials (id, order_id, description, quantity_milli, unit, "
       "status) VALUES ('m9', 'free', 'Cera', 1000, '  ', 'planned')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO service_order_materials (id, order_id, description, quantity_milli, unit, "
       "status) VALUES ('m9', 'free', 'Cera', 1000, 'un', 'ordered')",
       SQLITE_CONSTRAINT_CHECK},
  };
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
  // In SQLite, || yields NULL if any operand is NULL. The expected 'draft|1||' therefore means
  // due_date and employee_name default to empty text, not NULL, alongside status 'draft' and
  // version 1.
  EXPECT_EQ(db.scalar("SELECT status || '|' || version || '|' || due_date || '|' || "
                      "employee_name FROM service_orders WHERE id = 'free'"),
            "draft|1||");
}

}  // namespace
}  // namespace velno::test
