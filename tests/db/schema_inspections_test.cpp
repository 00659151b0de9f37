// Inspections with their checklist, damages, photos and history (migration 3).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// A draft inspection "draft" and a completed one "done" of one vehicle, each with a
// checklist row, a damage and a photo (added while still a draft), and a history row.
class InspectionSchema : public ::testing::Test {
 protected:
  // Builds a version-3 database with two inspections of vehicle "v1" and fills in every child row
  // while both are still drafts. "done" is completed only at the end, because a final inspection
  // refuses new checklist, damage and photo rows (see FinalInspectionFreezesItselfAndItsRows).
  explicit InspectionSchema(int version = 3) : db(version) {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    // Each id is bound as ?1, so child keys derive from it: "done" yields "done-dent",
    // "done-photo", "done.jpg" and "done-thumb.jpg", which later cases reuse to hit unique and
    // foreign-key rules.
    for (const std::string id : {"draft", "done"}) {
      add_inspection(db, id, "v1");
      run(db, "INSERT INTO inspection_checklist (inspection_id, item_key, state) "
              "VALUES (?1, 'oil', 'regular')", {id});
      run(db, "INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
              "VALUES (?1 || '-dent', ?1, 'Porta', 'Amassado', 'Amassado leve')", {id});
      // The photo names the damage inserted just above through damage_id, so the damage row must
      // come first. A photo naming another inspection's damage fails with a foreign-key error.
      run(db, "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, "
              "file_name, thumbnail_name, width, height, bytes) VALUES (?1 || '-photo', ?1, "
              "?1 || '-dent', 'Porta', 0, ?1 || '.jpg', ?1 || '-thumb.jpg', 800, 600, 1000)", {id});
      // History rows cannot be updated or deleted afterwards, so this row stays for the whole
      // test.
      run(db, "INSERT INTO inspection_history (inspection_id, action, actor, detail) "
              "VALUES (?1, 'created', 'Ana', '{}')", {id});
    }
    // Status, completed_at and snapshot change in one statement because the cases in
    // NumbersDefaultsAndColumnRules show that a completed status missing either column, or
    // completed_at on a draft, fails a CHECK.
    db.exec("UPDATE inspections SET status = 'completed', "
            "completed_at = '2026-03-02T10:00:00.000Z', snapshot = '{}' WHERE id = 'done'");
  }
  // Each test gets a fresh fixture, so the statements one test commits never reach another.
  SchemaDb db;
};

// Each statement must be refused with its abort code. Deleting "draft" is refused too, so deletion
// does not depend on status.
TEST_F(InspectionSchema, AbortCodes) {
  const struct {
    const char* sql;
    const char* code;
  } cases[] = {
      {"UPDATE inspections SET notes = 'x' WHERE id = 'done'", "inspection_locked"},
      {"DELETE FROM inspections WHERE id = 'draft'", "inspection_no_delete"},
      {"UPDATE inspection_history SET actor = 'Bia' WHERE inspection_id = 'draft'",
       "history_immutable"},
      {"DELETE FROM inspection_history WHERE inspection_id = 'draft'", "history_immutable"},
      {"DELETE FROM inspection_photos WHERE id = 'draft-photo'", "photo_no_delete"},
  };
  // All cases run against the same database. Each is expected to fail, so none changes what the
  // next one sees.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

// Every statement either touches "done" or moves a draft's rows under it, and all must fail with
// inspection_locked.
TEST_F(InspectionSchema, FinalInspectionFreezesItselfAndItsRows) {
  const char* frozen[] = {
      "UPDATE inspections SET status = 'cancelled' WHERE id = 'done'",
      "INSERT INTO inspection_checklist (inspection_id, item_key, state) "
      "VALUES ('done', 'tires', 'regular')",
      "UPDATE inspection_checklist SET state = 'irregular' WHERE inspection_id = 'done'",
      "DELETE FROM inspection_checklist WHERE inspection_id = 'done'",
      "INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
      "VALUES ('d2', 'done', 'Capô', 'Risco', 'Risco')",
      "UPDATE inspection_damages SET notes = 'x' WHERE id = 'done-dent'",
      "DELETE FROM inspection_damages WHERE id = 'done-dent'",
      "INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, "
      "thumbnail_name, width, height, bytes) "
      "VALUES ('p2', 'done', 'Capô', 1, 'p2.jpg', 'p2-thumb.jpg', 1, 1, 1)",
      "UPDATE inspection_photos SET removed_at = '2026-03-03T00:00:00.000Z' "
      "WHERE id = 'done-photo'",
      // Rows of a draft cannot move to another inspection either.
      "UPDATE inspection_checklist SET inspection_id = 'done' WHERE inspection_id = 'draft'",
      "UPDATE inspection_damages SET inspection_id = 'done' WHERE id = 'draft-dent'",
  };
  // A photo of a final inspection cannot even be soft-removed through removed_at.
  for (const auto* sql : frozen) EXPECT_ABORT(db, sql, "inspection_locked");

  // A cancelled inspection is as final as a completed one.
  db.exec("UPDATE inspections SET status = 'cancelled' WHERE id = 'draft'");
  // Repeating the same status on an already-cancelled inspection still aborts, so the lock applies
  // even when the status would not change.
  EXPECT_ABORT(db, "UPDATE inspections SET status = 'cancelled' WHERE id = 'draft'",
               "inspection_locked");
}

// Drafts allow updating and deleting checklist rows. Photos are removed by setting removed_at,
// since deleting a photo row aborts with photo_no_delete.
TEST_F(InspectionSchema, DraftRowsStayEditable) {
  db.exec("UPDATE inspection_checklist SET state = 'irregular' WHERE inspection_id = 'draft'");
  db.exec("DELETE FROM inspection_checklist WHERE inspection_id = 'draft'");
  db.exec("UPDATE inspection_photos SET removed_at = '2026-03-03T00:00:00.000Z' "
          "WHERE id = 'draft-photo'");
  // The header of a draft, including its version, can be edited.
  db.exec("UPDATE inspections SET notes = 'Revisado', version = version + 1 WHERE id = 'draft'");
  // The history stays append-only inside the transaction that wrote the row.
  db.exec("BEGIN");
  // The insert runs inside an explicit transaction so the delete below targets a history row
  // written in that same, uncommitted transaction.
  db.exec("INSERT INTO inspection_history (inspection_id, action, actor, detail) "
          "VALUES ('draft', 'saved', 'Ana', '{}')");
  // last_insert_rowid() yields the sequence of the row just inserted, so the delete targets
  // exactly that row.
  EXPECT_ABORT(db, "DELETE FROM inspection_history WHERE sequence = last_insert_rowid()",
               "history_immutable");
  // RAISE(ABORT) backs out only the failing statement, so the transaction is still open and COMMIT
  // keeps the inserted history row.
  db.exec("COMMIT");
}

TEST_F(InspectionSchema, NumbersDefaultsAndColumnRules) {
  // Numbers follow insertion order: "draft" was added first, so it gets 1 and "done" gets 2.
  EXPECT_EQ(db.scalar("SELECT group_concat(number || ':' || id, ',') FROM "
                      "(SELECT number, id FROM inspections ORDER BY number)"),
            "1:draft,2:done");
  // Checks the column defaults of a fresh inspection. Each (x IS NULL) renders as 1, so "draft|Não
  // informado|1|1|1" means both snapshot and completed_at are NULL.
  EXPECT_EQ(db.scalar("SELECT status || '|' || fuel || '|' || version || '|' || "
                      "(snapshot IS NULL) || '|' || (completed_at IS NULL) FROM inspections "
                      "WHERE id = 'draft'"),
            "draft|Não informado|1|1|1");
  // Each case pairs a statement with the extended result code it must give. Cases expecting
  // SQLITE_OK persist their rows: "i3" and the blank-description "d3" stay in the database.
  const struct {
    const char* sql;
    int extended_code;
  } cases[] = {
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, fuel) "
       "VALUES ('i3', 'v1', '2026-03-02T09:30', 'Cheio')",
       SQLITE_OK},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, fuel) "
       "VALUES ('i4', 'v1', '2026-03-02T09:30', 'cheio')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at) "
       "VALUES ('i4', 'v1', '2026-03-02T09:3')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, mileage) "
       "VALUES ('i4', 'v1', '2026-03-02T09:30', 10000000)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, mileage) "
       "VALUES ('i4', 'v1', '2026-03-02T09:30', '12,5')",
       SQLITE_CONSTRAINT_DATATYPE},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at) "
       "VALUES ('draft', 'v1', '2026-03-02T09:30')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"UPDATE inspections SET status = 'completed', snapshot = '{}' WHERE id = 'draft'",
       SQLITE_CONSTRAINT_CHECK},
      {"UPDATE inspections SET status = 'completed', completed_at = '2026-03-02T10:00:00.000Z' "
       "WHERE id = 'draft'",
       SQLITE_CONSTRAINT_CHECK},
      {"UPDATE inspections SET completed_at = '2026-03-02T10:00:00.000Z' WHERE id = 'draft'",
       SQLITE_CONSTRAINT_CHECK},
      {"UPDATE inspections SET status = 'archived' WHERE id = 'draft'", SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspection_checklist (inspection_id, item_key, state) "
       "VALUES ('draft', 'lights', 'ok')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspection_checklist (inspection_id, item_key, state) "
       "VALUES ('draft', 'oil', 'regular')",
       SQLITE_CONSTRAINT_PRIMARYKEY},
      {"INSERT INTO inspection_checklist (inspection_id, item_key, state) "
       "VALUES ('missing', 'oil', 'regular')",
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
       "VALUES ('d3', 'draft', 'Teto', 'Risco', '')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
       "VALUES ('d3', 'draft', 'Teto', 'Risco', ' ')",
       SQLITE_OK},
      // A photo shows only a damage of its own inspection.
      {"INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, "
       "file_name, thumbnail_name, width, height, bytes) "
       "VALUES ('p3', 'draft', 'done-dent', 'Porta', 1, 'p3.jpg', 'p3-thumb.jpg', 1, 1, 1)",
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, "
       "thumbnail_name, width, height, bytes) "
       "VALUES ('p3', 'draft', 'Porta', -1, 'p3.jpg', 'p3-thumb.jpg', 1, 1, 1)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, "
       "thumbnail_name, width, height, bytes) "
       "VALUES ('p3', 'draft', 'Porta', 1, 'p3.jpg', 'p3-thumb.jpg', 0, 1, 1)",
       SQLITE_CONSTRAINT_CHECK},
      // File names stay taken across inspections, and after removal.
      {"INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, "
       "thumbnail_name, width, height, bytes) "
       "VALUES ('p3', 'draft', 'Porta', 1, 'done.jpg', 'p3-thumb.jpg', 1, 1, 1)",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, "
       "thumbnail_name, width, height, bytes) "
       "VALUES ('p3', 'draft', 'Porta', 1, 'p3.jpg', 'done-thumb.jpg', 1, 1, 1)",
       SQLITE_CONSTRAINT_UNIQUE},
  };
  // Cases run in order on one database. Ids such as "i4" and "p3" can repeat because the failing
  // cases insert nothing. "d3" is refused with an empty description and then accepted with a
  // single space, since the empty-description case came first.
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
}

}  // namespace
}  // namespace velno::test
