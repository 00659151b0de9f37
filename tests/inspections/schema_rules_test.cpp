// The rules the schema itself keeps on inspections after all migrations, row by row of the
// trigger table the inspection commands stand in front of: each statement and the abort code it
// meets, or success.
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// Drafts "draft" (employee "e1", a checklist row, damages "d1" with photo "p1" and "d2") and
// "other" (damage "od"), a completed "done" and a cancelled "gone", each with a history row;
// "e2" is archived.
class InspectionRules : public ::testing::Test {
 protected:
  // Checks the triggers and table checks that the schema enforces on inspection tables, by running
  // raw SQL on a SchemaDb and reading SQLite's result. The constructor builds one fixed data set
  // through the support helpers, inserting child rows before each inspection is closed.
  // TriggerTable wraps each statement in a savepoint that is then rolled back, so every row sees
  // that same starting data. The second test instead changes the data in sequence, each step
  // relying on the one before. Trigger aborts are matched by extended code and by a message that
  // is only a short code.
  InspectionRules() {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    add_employee(db, "e1");
    add_employee(db, "e2", "Bruno Reis");
    for (const std::string id : {"draft", "other", "done", "gone"}) {
      add_inspection(db, id, "v1");
      // Set before this draft gets its checklist row, because the schema refuses a template change
      // once a draft has checklist rows.
      if (id == "other") db.exec("UPDATE inspections SET checklist_template = '{\"code\":\"general\"}' WHERE id = 'other'");
      // Every inspection gets its checklist and history rows while it is still a draft, since
      // closed inspections reject new checklist rows.
      run(db, "INSERT INTO inspection_checklist (inspection_id, item_key, state) VALUES (?1, 'keys', 'regular')", {id});
      run(db, "INSERT INTO inspection_history (inspection_id, action, actor, detail) VALUES (?1, 'created', 'Ana', '{}')",
          {id});
    }
    // Damages and photos go in before 'gone' is cancelled at the end of the same batch. 'done'
    // also receives its damage dd and photo pd while it is still open.
    db.exec("UPDATE inspections SET employee_id = 'e1', responsible = 'Ana Souza' WHERE id = 'draft';"
            "INSERT INTO inspection_damages (id, inspection_id, region, kind, description) VALUES "
            "('d1', 'draft', 'Frente', 'Amassado', 'a'), ('d2', 'draft', 'Frente', 'Risco', 'b'),"
            "('od', 'other', 'Teto', 'Risco', 'c'), ('dd', 'done', 'Teto', 'Risco', 'c');"
            "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, file_name, "
            "thumbnail_name, width, height, bytes) VALUES "
            "('p1', 'draft', 'd1', 'Frente', 0, 'p1.jpg', 'p1.thumb.jpg', 10, 10, 1),"
            "('pd', 'done', NULL, 'Frente', 0, 'pd.jpg', 'pd.thumb.jpg', 10, 10, 1);"
            "UPDATE employees SET archived_at = '2026-01-01T00:00:00.000Z' WHERE id = 'e2';"
            "UPDATE inspections SET status = 'cancelled' WHERE id = 'gone';");
    // Completed last, after its damage and photo exist, because a completed inspection accepts no
    // new child rows.
    complete_inspection(db, "done", "e1");
  }
  // Declared after the constructor, but as a member it is initialized before the constructor body
  // uses it.
  SchemaDb db{17};
};

// Refused and accepted statements on the same table are paired, which shows that only the named
// condition triggers the abort. For example, changing notes on 'done' is locked, while the same
// change on 'draft' succeeds.
TEST_F(InspectionRules, TriggerTable) {
  // Several rows depend on the fixture. Deleting d2, which has no photos, still fails. Removing d1
  // fails only because photo p1 links to it. Linking p1 to od fails because od belongs to 'other'.
  // Rewriting 'other''s template to its current value succeeds, so the freeze rejects only a real
  // change.
  const struct {
    const char* sql;
    const char* code;  // "" when the statement succeeds
  } rows[] = {
      // inspection_final_locked: nothing of a completed or cancelled inspection changes.
      {"UPDATE inspections SET notes = 'x' WHERE id = 'done'", "inspection_locked"},
      {"UPDATE inspections SET status = 'draft', completed_at = NULL WHERE id = 'done'", "inspection_locked"},
      {"UPDATE inspections SET status = 'cancelled' WHERE id = 'gone'", "inspection_locked"},
      {"UPDATE inspections SET notes = 'x' WHERE id = 'draft'", ""},
      {"DELETE FROM inspections WHERE id = 'draft'", "inspection_no_delete"},
      {"UPDATE inspection_history SET actor = 'x' WHERE inspection_id = 'draft'", "history_immutable"},
      {"DELETE FROM inspection_history WHERE inspection_id = 'done'", "history_immutable"},
      {"INSERT INTO inspection_history (inspection_id, action, actor, detail) VALUES ('done', 'x', 'y', 'z')", ""},
      // Checklist rows
      {"INSERT INTO inspection_checklist (inspection_id, item_key, state) VALUES ('done', 'tires', 'regular')",
       "inspection_locked"},
      {"UPDATE inspection_checklist SET state = 'irregular' WHERE inspection_id = 'gone'", "inspection_locked"},
      {"DELETE FROM inspection_checklist WHERE inspection_id = 'done'", "inspection_locked"},
      {"UPDATE inspection_checklist SET inspection_id = 'other' WHERE inspection_id = 'draft'", "inspection_locked"},
      {"UPDATE inspection_checklist SET state = 'unchecked' WHERE inspection_id = 'draft'", ""},
      // Damages
      {"INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
       "VALUES ('n', 'done', 'Teto', 'Risco', 'x')", "inspection_locked"},
      {"UPDATE inspection_damages SET notes = 'x' WHERE id = 'dd'", "inspection_locked"},
      {"DELETE FROM inspection_damages WHERE id = 'd2'", "damage_no_physical_delete"},
      {"DELETE FROM inspection_damages WHERE id = 'dd'", "damage_no_physical_delete"},
      {"UPDATE inspection_damages SET id = 'd9' WHERE id = 'd2'", "damage_identity_immutable"},
      {"UPDATE inspection_damages SET inspection_id = 'other' WHERE id = 'd2'", "damage_identity_immutable"},
      {"UPDATE inspection_damages SET removed_at = '2026-03-01T00:00:00.000Z' WHERE id = 'd1'",
       "unlink_damage_photos_first"},
      {"UPDATE inspection_damages SET body_panel_code = 'Hood', severity = 'light' WHERE id = 'd2'", ""},
      // Photos
      {"INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, thumbnail_name, width, "
       "height, bytes) VALUES ('n', 'gone', 'Frente', 0, 'n.jpg', 'n.thumb.jpg', 1, 1, 1)", "inspection_locked"},
      {"UPDATE inspection_photos SET removed_at = '2026-03-01T00:00:00.000Z' WHERE id = 'pd'", "inspection_locked"},
      {"DELETE FROM inspection_photos WHERE id = 'p1'", "photo_no_delete"},
      {"UPDATE inspection_photos SET damage_id = 'od' WHERE id = 'p1'", "damage_unavailable"},
      {"INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, file_name, thumbnail_name, "
       "width, height, bytes) VALUES ('n', 'draft', 'od', 'Frente', 1, 'n.jpg', 'n.thumb.jpg', 1, 1, 1)",
       "damage_unavailable"},
      {"UPDATE inspection_photos SET damage_id = 'd2' WHERE id = 'p1'", ""},
      // Employees
      {"UPDATE inspections SET employee_id = 'e2' WHERE id = 'other'", "employee_inactive"},
      {"UPDATE inspections SET employee_id = 'nobody' WHERE id = 'other'", "employee_inactive"},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, employee_id) VALUES ('n', 'v1', '2026-03-02T09:30', 'e2')",
       "employee_inactive"},
      {"UPDATE inspections SET status = 'completed', completed_at = '2026-03-02T10:00:00.000Z', snapshot = '{}' "
       "WHERE id = 'other'", "inspection_employee_required"},
      {"UPDATE inspections SET responsible = 'Outro', status = 'completed', completed_at = '2026-03-02T10:00:00.000Z', "
       "snapshot = '{}' WHERE id = 'draft'", "inspection_employee_required"},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, status, completed_at, snapshot) "
       "VALUES ('n', 'v1', '2026-03-02T09:30', 'completed', '2026-03-02T10:00:00.000Z', '{}')",
       "inspection_employee_required"},
      // Template freeze: set once, or never once the checklist has rows.
      {"UPDATE inspections SET checklist_template = '{\"code\":\"bodywork\"}' WHERE id = 'other'",
       "inspection_template_frozen"},
      {"UPDATE inspections SET checklist_template = NULL WHERE id = 'other'", "inspection_template_frozen"},
      {"UPDATE inspections SET checklist_template = '{\"code\":\"general\"}' WHERE id = 'other'", ""},
      {"UPDATE inspections SET checklist_template = '{}' WHERE id = 'draft'", "inspection_template_frozen"},
  };
  for (const auto& row : rows) {
    // A savepoint per row lets the rollback below undo even a successful statement, so no row
    // changes what the next row sees.
    db.exec("SAVEPOINT row");
    const auto result = try_exec(db.handle(), row.sql);
    if (std::string(row.code).empty()) {
      EXPECT_EQ(result.extended_code, SQLITE_OK) << row.sql << " -> " << result.message;
    } else {
      // A trigger's RAISE(ABORT) reports SQLITE_CONSTRAINT_TRIGGER; the message is compared whole,
      // so it must be exactly the code.
      EXPECT_EQ(result.extended_code, SQLITE_CONSTRAINT_TRIGGER) << row.sql << " -> " << result.message;
      EXPECT_EQ(result.message, row.code) << row.sql;
    }
    // ROLLBACK TO leaves the savepoint open, so RELEASE is also needed to close it before the next
    // row opens one with the same name.
    db.exec("ROLLBACK TO row; RELEASE row");
  }
}

TEST_F(InspectionRules, RemovedDamagesAndTemplatesOfEmptyDrafts) {
  // A damage leaves only once its photos are unlinked, and stays frozen once removed.
  db.exec("UPDATE inspection_photos SET damage_id = NULL WHERE id = 'p1';"
          "UPDATE inspection_damages SET removed_at = '2026-03-01T00:00:00.000Z' WHERE id = 'd1'");
  // After p1 is unlinked and d1 removed, in that order, the removed damage rejects edits and
  // rejects new photo links.
  EXPECT_ABORT(db, "UPDATE inspection_damages SET notes = 'x' WHERE id = 'd1'", "damage_removed");
  EXPECT_ABORT(db, "UPDATE inspection_photos SET damage_id = 'd1' WHERE id = 'p1'", "damage_unavailable");
  // A draft without checklist rows takes its template once.
  add_inspection(db, "fresh", "v1");
  db.exec("UPDATE inspections SET checklist_template = '{\"code\":\"general\"}' WHERE id = 'fresh'");
  EXPECT_ABORT(db, "UPDATE inspections SET checklist_template = '{\"code\":\"x\"}' WHERE id = 'fresh'",
               "inspection_template_frozen");
  // The table check ties completion to its instant and snapshot.
  EXPECT_EXT_CODE(db, "UPDATE inspections SET status = 'completed' WHERE id = 'draft'", SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, "UPDATE inspections SET completed_at = '2026-03-02T10:00:00.000Z' WHERE id = 'draft'",
                  SQLITE_CONSTRAINT_CHECK);
  // Numbers grow by one and are never reused.
  EXPECT_EQ(db.scalar("SELECT group_concat(number) FROM (SELECT number FROM inspections ORDER BY number)"), "1,2,3,4,5");
}

}  // namespace
}  // namespace velno::test
