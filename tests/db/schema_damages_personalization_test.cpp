// Structured damages and their photos (migration 6), the personalization row and the frozen
// checklist template (migration 7).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// Removal sets removed_at instead of deleting the row; each caller appends its own WHERE clause.
constexpr auto kRemove = "UPDATE inspection_damages SET removed_at = '2026-03-03T00:00:00.000Z' ";

// Every damage added here is a light Hood dent, so the tests differ only in ids and links.
void add_damage(SchemaDb& db, std::string_view id, std::string_view inspection_id) {
  run(db,
      "INSERT INTO inspection_damages (id, inspection_id, region, kind, description, "
      "body_panel_code, severity) VALUES (?1, ?2, 'Capô', 'Amassado', 'Amassado', 'Hood', "
      "'light')",
      {id, inspection_id});
}

// nullif turns an empty damage id into NULL, so passing "" adds an unlinked photo. File names come
// from the id: "photo" gives photo.jpg and photo-thumb.jpg.
void add_photo(SchemaDb& db, std::string_view id, std::string_view inspection_id,
               std::string_view damage_id) {
  run(db,
      "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, file_name, "
      "thumbnail_name, width, height, bytes) VALUES (?1, ?2, nullif(?3, ''), 'Capô', 0, "
      "?1 || '.jpg', ?1 || '-thumb.jpg', 800, 600, 1000)",
      {id, inspection_id, damage_id});
}

// Draft "draft" with damage "dent" shown by photo "photo"; draft "other" with damage
// "other-dent"; completed "done" with damage "done-dent" shown by photo "done-photo" and damage
// "done-plain" without a photo.
class DamageSchema : public ::testing::Test {
 protected:
  // Migration 6 is the level that adds structured damages and their photos.
  DamageSchema() : db(6) {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    add_employee(db, "ana");
    for (const std::string id : {"draft", "other", "done"}) add_inspection(db, id, "v1");
    add_damage(db, "dent", "draft");
    add_photo(db, "photo", "draft", "dent");
    add_damage(db, "other-dent", "other");
    add_damage(db, "done-dent", "done");
    add_photo(db, "done-photo", "done", "done-dent");
    add_damage(db, "done-plain", "done");
    // "done" is completed last, so its damages and photo are inserted while it is still a draft
    // and are then locked.
    complete_inspection(db, "done", "ana");
  }
  SchemaDb db;
};

TEST_F(DamageSchema, AbortCodes) {
  // other-dent is removed first so that the notes case below meets a removed damage.
  db.exec(std::string(kRemove) + "WHERE id = 'other-dent'");
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM inspection_damages WHERE id = 'dent'", "damage_no_physical_delete"},
      {"UPDATE inspection_damages SET inspection_id = 'other' WHERE id = 'dent'",
       "damage_identity_immutable"},
      {"UPDATE inspection_damages SET notes = 'x' WHERE id = 'other-dent'", "damage_removed"},
      {std::string(kRemove) + "WHERE id = 'dent'", "unlink_damage_photos_first"},
      {"UPDATE inspection_photos SET damage_id = 'other-dent' WHERE id = 'photo'",
       "damage_unavailable"},
  };
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(DamageSchema, TriggerOrderOnDamagesAndPhotos) {
  // On a completed inspection the photo guard speaks before the inspection lock.
  EXPECT_ABORT(db, std::string(kRemove) + "WHERE id = 'done-dent'", "unlink_damage_photos_first");
  // done-plain has no photo, so the lock answers instead.
  EXPECT_ABORT(db, std::string(kRemove) + "WHERE id = 'done-plain'", "inspection_locked");
  // A physical delete reports its own code even on a completed inspection.
  EXPECT_ABORT(db, "DELETE FROM inspection_damages WHERE id = 'done-plain'",
               "damage_no_physical_delete");
  // A damage of another inspection is reported before the composite reference is tested.
  EXPECT_ABORT(db,
               "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, "
               "file_name, thumbnail_name, width, height, bytes) VALUES ('p2', 'draft', "
               "'other-dent', 'Capô', 1, 'p2.jpg', 'p2-thumb.jpg', 1, 1, 1)",
               "damage_unavailable");
  // A damage id that does not exist gets the same code as a damage of another inspection, so the
  // trigger answers before the foreign key.
  EXPECT_ABORT(db,
               "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, position, "
               "file_name, thumbnail_name, width, height, bytes) VALUES ('p2', 'done', "
               "'missing', 'Capô', 1, 'p2.jpg', 'p2-thumb.jpg', 1, 1, 1)",
               "damage_unavailable");
}

TEST_F(DamageSchema, RemovalNeedsThePhotoUnlinkedFirst) {
  const auto remove = std::string(kRemove) + "WHERE id = 'dent'";
  EXPECT_ABORT(db, remove, "unlink_damage_photos_first");
  db.exec("UPDATE inspection_photos SET damage_id = NULL WHERE id = 'photo'");
  db.exec(remove);
  // A removed damage cannot take a photo again.
  EXPECT_ABORT(db, "UPDATE inspection_photos SET damage_id = 'dent' WHERE id = 'photo'",
               "damage_unavailable");
  // Removal is final; clearing removed_at is refused.
  EXPECT_ABORT(db, "UPDATE inspection_damages SET removed_at = NULL WHERE id = 'dent'",
               "damage_removed");
  // A removed photo does not hold its damage.
  add_damage(db, "scratch", "draft");
  add_photo(db, "photo2", "draft", "scratch");
  // A removed photo no longer counts as linked, so scratch can be removed while photo2 still names
  // it.
  db.exec("UPDATE inspection_photos SET removed_at = '2026-03-03T00:00:00.000Z' "
          "WHERE id = 'photo2'");
  db.exec(std::string(kRemove) + "WHERE id = 'scratch'");
  // Three damages stay active: other-dent, done-dent and done-plain; dent and scratch were
  // removed.
  EXPECT_EQ(db.count("SELECT count(*) FROM inspection_damages WHERE removed_at IS NULL"), 3);
}

TEST_F(DamageSchema, ColumnRulesAndDamageLinksOfItems) {
  add_estimate(db, "e1", 1);
  add_revision(db, "r1", "e1", 1, "c1", "v1");
  add_estimate(db, "e2", 2);
  add_revision(db, "r2", "e2", 1, "c1", "v1");
  // The damage argument is pasted raw, so it is either a quoted id or NULL.
  const auto item = [](const char* id, const char* revision, int position, const char* damage) {
    return std::string("INSERT INTO estimate_items (id, revision_id, position, category, "
                       "description, unit, quantity_milli, price_cents, source_damage_id) "
                       "VALUES ('") +
           id + "', '" + revision + "', " + std::to_string(position) +
           ", 'bodywork', 'Funilaria', 'service', 1000, 100, " + damage + ")";
  };
  const auto damage = [](const char* panel, const char* severity) {
    return std::string("INSERT INTO inspection_damages (id, inspection_id, region, kind, "
                       "description, body_panel_code, severity) VALUES ('dx', 'draft', 'Capô', "
                       "'Risco', 'Risco', ") +
           panel + ", " + severity + ")";
  };
  // One statement and the extended code it must end with; SQLITE_OK means it must succeed. The
  // panel code is case-sensitive ('hood' fails), 'Door' and 'minor' are not accepted values, and
  // one revision may point at a damage only once, while NULL repeats and another revision may
  // reuse it.
  const struct {
    std::string sql;
    int extended_code;
  } cases[] = {
      {damage("'hood'", "NULL"), SQLITE_CONSTRAINT_CHECK},
      {damage("'Door'", "NULL"), SQLITE_CONSTRAINT_CHECK},
      {damage("'Hood'", "'minor'"), SQLITE_CONSTRAINT_CHECK},
      {damage("'WheelRearRight'", "'severe'"), SQLITE_OK},
      {item("i1", "r1", 0, "'dent'"), SQLITE_OK},
      {item("i2", "r1", 1, "'dent'"), SQLITE_CONSTRAINT_UNIQUE},
      {item("i2", "r1", 1, "NULL"), SQLITE_OK},
      {item("i3", "r1", 2, "NULL"), SQLITE_OK},
      {item("i4", "r2", 0, "'dent'"), SQLITE_OK},
      {item("i5", "r2", 1, "'missing'"), SQLITE_CONSTRAINT_FOREIGNKEY},
  };
  // The cases run in order, so i2 with NULL succeeds only after i2 with 'dent' was refused and
  // left no row.
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
}

TEST(SchemaDamages, EarlierDamagesKeepTheirFreeTextRegion) {
  SchemaDb db(5);
  add_customer(db, "c1");
  add_vehicle(db, "v1", "c1", "AAA1A11");
  add_inspection(db, "i1", "v1");
  db.exec("INSERT INTO inspection_damages (id, inspection_id, region, kind, description) "
          "VALUES ('legacy', 'i1', 'Lateral esquerda', 'Risco', 'Risco')");
  // The legacy row is written at migration 5, before the structured columns exist, and then
  // migrated up to 7.
  db.migrate(5, 7);
  // "111" means body panel, severity and removed_at all stay NULL, while the free-text region is
  // kept.
  EXPECT_EQ(db.scalar("SELECT region || '|' || (body_panel_code IS NULL) || (severity IS NULL) "
                      "|| (removed_at IS NULL) FROM inspection_damages WHERE id = 'legacy'"),
            "Lateral esquerda|111");
  // The single inspection i1 comes through migration 7 with no checklist template.
  EXPECT_EQ(db.count("SELECT count(*) FROM inspections WHERE checklist_template IS NULL"), 1);
}

TEST(SchemaPersonalization, SeededRowAndColumnRules) {
  SchemaDb db(7);
  // Migration 7 seeds the single row id 1 as an existing, not-started installation at step 0 with
  // empty settings, no draft and version 1.
  EXPECT_EQ(db.scalar("SELECT installation_kind || '|' || status || '|' || step || '|' || "
                      "settings || '|' || (draft IS NULL) || '|' || version || '|' || "
                      "(completed_at IS NULL) FROM app_personalization WHERE id = 1"),
            "existing|not_started|0|{}|1|1|1");
  // A second row, step 6, invalid JSON in settings or draft, and unknown status or kind are each
  // refused; step 5 with valid JSON is accepted.
  const struct {
    const char* sql;
    int extended_code;
  } cases[] = {
      {"INSERT INTO app_personalization (id) VALUES (2)", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET step = 6", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET settings = 'x'", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET draft = '{\"step\":'", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET status = 'done'", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET installation_kind = 'restored'", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET version = 0", SQLITE_CONSTRAINT_CHECK},
      {"UPDATE app_personalization SET installation_kind = 'new', status = 'completed', "
       "step = 5, draft = '{\"step\":5}'",
       SQLITE_OK},
  };
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
  // The workshop row is refused with the shared restricted-delete message.
  EXPECT_ABORT(db, "DELETE FROM workshop", kDeleteRestricted);
}

TEST(SchemaPersonalization, WorkshopAndSpecialtyWritesRaiseTheVersion) {
  SchemaDb db(7);
  const auto version = [&] { return db.count("SELECT version FROM app_personalization"); };
  // Even an update that changes nothing raises the version, from 1 to 2.
  db.exec("UPDATE workshop SET name = name");
  EXPECT_EQ(version(), 2);
  db.exec("INSERT INTO workshop_specialties (code) VALUES ('paint'), ('brakes'), ('ac')");
  // The three-row insert raises it by three, to 5, so it counts rows, not statements.
  EXPECT_EQ(version(), 5);
  db.exec("DELETE FROM workshop_specialties");
  // Deleting the three rows adds three more, giving 8.
  EXPECT_EQ(version(), 8);
  // A refused write leaves the version as it was.
  EXPECT_EXT_CODE(db, "INSERT INTO workshop_specialties (code) VALUES ('tires'), ('welding')",
                  SQLITE_CONSTRAINT_CHECK);
  // The failing check undoes the whole statement, including any version increments it had already
  // made.
  EXPECT_EQ(version(), 8);
}

TEST(SchemaPersonalization, ChecklistTemplateIsFrozenOnceSet) {
  SchemaDb db(7);
  add_customer(db, "c1");
  add_vehicle(db, "v1", "c1", "AAA1A11");
  add_employee(db, "ana");
  add_inspection(db, "a", "v1");
  add_inspection(db, "b", "v1");
  add_inspection(db, "done", "v1");
  complete_inspection(db, "done", "ana");
  db.exec("INSERT INTO inspection_checklist (inspection_id, item_key, state) "
          "VALUES ('b', 'oil', 'regular')");
  // c gets its template at insert time, so it is frozen from the start.
  db.exec("INSERT INTO inspections (id, vehicle_id, inspected_at, checklist_template) "
          "VALUES ('c', 'v1', '2026-03-02T09:30', '{\"code\":\"basic\"}')");

  const auto set = [](const char* id, const char* value) {
    return std::string("UPDATE inspections SET checklist_template = ") + value +
           " WHERE id = '" + id + "'";
  };
  // A template that is not valid JSON fails the column check.
  EXPECT_EXT_CODE(db, set("a", "'{'"), SQLITE_CONSTRAINT_CHECK);
  db.exec(set("a", "'{\"code\":\"basic\"}'"));
  // Writing the same template again is accepted; only a different value or NULL counts as a
  // change.
  db.exec(set("a", "'{\"code\":\"basic\"}'"));
  EXPECT_ABORT(db, set("a", "'{\"code\":\"full\"}'"), "inspection_template_frozen");
  EXPECT_ABORT(db, set("a", "NULL"), "inspection_template_frozen");
  // A template set by the insert is frozen just like one set by an update.
  EXPECT_ABORT(db, set("c", "NULL"), "inspection_template_frozen");
  // With checklist rows already answered, no template can be set, and the freeze is reported
  // before the column's own check.
  EXPECT_ABORT(db, set("b", "'{\"code\":\"basic\"}'"), "inspection_template_frozen");
  // With checklist rows on b, even invalid JSON reports the freeze rather than the check failure.
  EXPECT_ABORT(db, set("b", "'{'"), "inspection_template_frozen");
  // On a completed inspection the freeze speaks before the lock, when it applies.
  EXPECT_ABORT(db, set("done", "'{\"code\":\"basic\"}'"), "inspection_locked");
  complete_inspection(db, "c", "ana");
  // After completion, a different template still reports the freeze first.
  EXPECT_ABORT(db, set("c", "'{\"code\":\"full\"}'"), "inspection_template_frozen");
  // Rewriting the same template is not a freeze violation, so the completed inspection's lock
  // answers.
  EXPECT_ABORT(db, set("c", "'{\"code\":\"basic\"}'"), "inspection_locked");
}

}  // namespace
}  // namespace velno::test
