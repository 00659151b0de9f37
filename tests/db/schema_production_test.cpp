// Production stages and blocks of service-order tasks (migration 9).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// The upsert that the production board writes when a task is blocked.
std::string block(const char* task) {
  return std::string("INSERT INTO service_order_task_production (task_id, block_reason, "
                     "block_notes, blocked_at, blocked_by, blocked_name) VALUES ('") +
         task +
         "', 'parts', 'Aguardando peça', '2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza') "
         "ON CONFLICT (task_id) DO UPDATE SET block_reason = excluded.block_reason, "
         "block_notes = excluded.block_notes, blocked_at = excluded.blocked_at, "
         "blocked_by = excluded.blocked_by, blocked_name = excluded.blocked_name";
}

// A release clears the six block columns.
std::string release(const char* task) {
  return std::string("UPDATE service_order_task_production SET block_reason = NULL, "
                     "block_notes = NULL, blocked_at = NULL, blocked_by = NULL, "
                     "blocked_name = NULL, blocked_material_id = NULL WHERE task_id = '") +
         task + "'";
}

// The upsert that the production board writes when a task's stage changes.
std::string set_stage(const char* task, const char* stage) {
  return std::string("INSERT INTO service_order_task_production (task_id, stage_code) VALUES ('") +
         task + "', '" + stage +
         "') ON CONFLICT (task_id) DO UPDATE SET stage_code = excluded.stage_code, "
         "updated_at = strftime('%Y-%m-%dT%H:%M:%fZ','now')";
}

// Open order "o1" with pending task "t1" and material "m1"; open order "o2" (same vehicle) with
// in-progress task "t2" and material "m2".
class ProductionSchema : public ::testing::Test {
 protected:
  ProductionSchema() : db(9) {
    add_order_world(db);
    add_order(db, "o2", 2, "c1", "v1");
    move_order(db, "o2", {"open"});
    add_task(db, "t2", "o2");
    add_material(db, "m2", "o2");
    db.exec("UPDATE service_order_tasks SET status = 'in_progress' WHERE id = 't2'");
  }
  SchemaDb db;
};

TEST_F(ProductionSchema, AbortCodes) {
  db.exec(block("t1"));
  const struct {
    const char* sql;
    const char* code;
  } cases[] = {
      {"INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
       "blocked_at, blocked_by, blocked_name) VALUES ('t2', 'technical', 'Falta ferramenta', "
       "'2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza')",
       "production_invalid_or_closed"},
      {"DELETE FROM service_order_task_production WHERE task_id = 't1'", "production_no_delete"},
      {"UPDATE service_order_tasks SET status = 'cancelled' WHERE id = 't1'",
       "production_task_blocked"},
      {"UPDATE service_orders SET status = 'cancelled' WHERE id = 'o1'",
       "production_clear_blocks_before_cancel"},
  };
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(ProductionSchema, BlockShape) {
  // Notes of two characters once trimmed, or a block without the employee's name, break the
  // shape; a block without an awaited material is fine, and so is a stage alone.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
                  "blocked_at, blocked_by, blocked_name) VALUES ('t1', 'parts', '  ab  ', "
                  "'2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza')",
                  SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db,
                  "INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
                  "blocked_at, blocked_by) VALUES ('t1', 'parts', 'Aguardando peça', "
                  "'2026-03-02T10:00:00.000Z', 'e1')",
                  SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db,
                  "INSERT INTO service_order_task_production (task_id, blocked_material_id) "
                  "VALUES ('t1', 'm1')",
                  SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, set_stage("t1", "welding"), SQLITE_CONSTRAINT_CHECK);
  db.exec(block("t1"));
  EXPECT_EQ(db.scalar("SELECT updated_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T"
                      "[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' "
                      "FROM service_order_task_production"),
            "1");
}

TEST_F(ProductionSchema, AwaitedMaterialMustBeOfTheTasksOrder) {
  EXPECT_ABORT(db,
               "INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
               "blocked_at, blocked_by, blocked_name, blocked_material_id) VALUES ('t1', 'parts', "
               "'Aguardando peça', '2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza', 'm2')",
               "production_invalid_or_closed");
  // A material that does not exist is refused by the guard, not by the reference.
  EXPECT_ABORT(db,
               "INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
               "blocked_at, blocked_by, blocked_name, blocked_material_id) VALUES ('t1', 'parts', "
               "'Aguardando peça', '2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza', 'nope')",
               "production_invalid_or_closed");
  db.exec("INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
          "blocked_at, blocked_by, blocked_name, blocked_material_id) VALUES ('t1', 'parts', "
          "'Aguardando peça', '2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza', 'm1')");
  // A task that does not exist fails its reference instead.
  EXPECT_EXT_CODE(db, set_stage("nope", "reception"), SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(ProductionSchema, BlockCycleOnAnOpenTask) {
  // Blocking a paused task is accepted; its stage may still change while it is blocked.
  db.exec("UPDATE service_order_tasks SET status = 'paused' WHERE id = 't2'");
  db.exec(block("t2"));
  db.exec(block("t1"));
  db.exec(set_stage("t1", "diagnosis"));
  EXPECT_EQ(db.scalar("SELECT stage_code || '/' || block_reason FROM "
                      "service_order_task_production WHERE task_id = 't1'"),
            "diagnosis/parts");
  // The task cannot start while blocked: the production code wins over the task triggers.
  EXPECT_ABORT(db, "UPDATE service_order_tasks SET status = 'in_progress' WHERE id = 't1'",
               "production_task_blocked");
  // Moving the row to another task is refused.
  EXPECT_ABORT(db, "UPDATE service_order_task_production SET task_id = 't2' WHERE task_id = 't1'",
               "production_invalid_or_closed");
  // Release, then the task may be cancelled.
  db.exec(release("t1"));
  db.exec("UPDATE service_order_tasks SET status = 'cancelled' WHERE id = 't1'");
}

TEST_F(ProductionSchema, BlockedTaskReportsItsBlockBeforeTheTaskTransition) {
  // "pending" -> "completed" is no arrow of the task machine either, yet the block is reported.
  const auto complete_t1 =
      "UPDATE service_order_tasks SET status = 'completed', "
      "completed_at = '2026-03-02T11:00:00.000Z' WHERE id = 't1'";
  db.exec(block("t1"));
  EXPECT_ABORT(db, complete_t1, "production_task_blocked");
  // Once released, the same statement meets the task machine.
  db.exec(release("t1"));
  EXPECT_ABORT(db, complete_t1, "service_order_task_transition_invalid");
}

TEST_F(ProductionSchema, ClosedTasksAndOrdersFreezeTheRow) {
  db.exec(set_stage("t2", "execution"));
  db.exec("UPDATE service_order_tasks SET status = 'completed', "
          "completed_at = '2026-03-02T11:00:00.000Z' WHERE id = 't2'");
  EXPECT_ABORT(db, set_stage("t2", "testing"), "production_invalid_or_closed");

  // Every task of a delivered order is frozen as well.
  move_order(db, "o2", {"in_progress", "completed"});
  db.exec("UPDATE service_orders SET status = 'delivered', delivered_at = "
          "'2026-03-03T10:00:00.000Z', delivered_by = 'e1', delivered_name = 'Ana Souza' "
          "WHERE id = 'o2'");
  EXPECT_ABORT(db, set_stage("t2", "testing"), "production_invalid_or_closed");
}

TEST_F(ProductionSchema, OrderWithABlockedTaskCanBeNeitherCancelledNorCompleted) {
  db.exec(block("t1"));
  move_order(db, "o1", {"in_progress"});
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'cancelled' WHERE id = 'o1'",
               "production_clear_blocks_before_cancel");
  EXPECT_ABORT(db, "UPDATE service_orders SET status = 'completed' WHERE id = 'o1'",
               "service_order_unfinished_tasks");
  // Releasing first, in the same transaction, lets the cancellation through.
  db.exec("BEGIN; " + release("t1") +
          "; UPDATE service_orders SET status = 'cancelled' WHERE id = 'o1'; COMMIT;");
  EXPECT_EQ(db.scalar("SELECT status FROM service_orders WHERE id = 'o1'"), "cancelled");
}

}  // namespace
}  // namespace velno::test
