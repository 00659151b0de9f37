// What each migration script adds to the schema: tables, named indexes, triggers, views and
// the abort codes its triggers raise. Counted per script by applying them one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/embedded_file.hpp"
#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// Snapshot of the user-created schema objects counted by kind, plus the set of abort codes raised
// in trigger bodies; two snapshots taken around one script give that script's additions.
struct SchemaObjects {
  long long tables = 0;
  long long indexes = 0;
  long long triggers = 0;
  long long views = 0;
  std::set<std::string> codes;
};

SchemaObjects read_objects(SchemaDb& db) {
  SchemaObjects objects;
  // LIKE treats '_' as any single character, so the ESCAPE makes the prefix literal and leaves out
  // only the engine's own tables, such as sqlite_sequence.
  objects.tables = db.count(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\'");
  // Automatic indexes that the engine builds for UNIQUE and PRIMARY KEY constraints are left out,
  // so only indexes created by name are counted.
  objects.indexes = db.count(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE "
      "'sqlite\\_autoindex\\_%' ESCAPE '\\'");
  objects.triggers = db.count("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'");
  objects.views = db.count("SELECT count(*) FROM sqlite_schema WHERE type = 'view'");
  const auto bodies =
      db.scalar("SELECT group_concat(sql, char(10)) FROM sqlite_schema WHERE type = 'trigger'");
  // Captures the code in each RAISE(ABORT, '...') without regard to case or spacing; other RAISE
  // kinds, and codes with characters other than letters, digits and '_', are not collected.
  static const std::regex raise(R"(RAISE\s*\(\s*ABORT\s*,\s*'([a-z0-9_]+)'\s*\))",
                                std::regex::icase);
  for (auto it = std::sregex_iterator(bodies.begin(), bodies.end(), raise);
       it != std::sregex_iterator(); ++it) {
    objects.codes.insert((*it)[1].str());
  }
  return objects;
}

struct Migration {
  int version;
  long long tables;
  long long indexes;
  long long triggers;
  long long views;
  std::set<std::string> codes;  // introduced by this script
};

// Expected additions of scripts 1 to 8, listed in the order the test applies them.
const std::vector<Migration>& migrations() {
  static const std::vector<Migration> list = {
      {1, 3, 3, 0, 0, {}},
      {2, 0, 2, 5, 0, {"customer_has_active_vehicles", "owner_is_archived", "record_is_archived"}},
      {3, 5, 5, 13, 0,
       {"inspection_locked", "inspection_no_delete", "history_immutable", "photo_no_delete"}},
      {4, 4, 2, 6, 0,
       {"employee_no_delete", "employee_archived", "employee_inactive",
        "inspection_employee_required"}},
      {5, 6, 2, 15, 0,
       {"estimate_no_delete", "estimate_header_immutable", "revision_no_delete",
        "revision_identity_immutable", "issued_revision_immutable", "estimate_transition_invalid",
        "estimate_link_invalid", "issued_items_immutable", "estimate_history_immutable",
        "estimate_decision_immutable"}},
      {6, 0, 2, 6, 0,
       {"damage_no_physical_delete", "damage_identity_immutable", "damage_removed",
        "unlink_damage_photos_first", "damage_unavailable"}},
      {7, 1, 0, 4, 0, {"inspection_template_frozen"}},
      {8, 4, 6, 18, 0,
       {"service_order_no_delete", "service_order_identity_frozen", "service_order_link_invalid",
        "service_order_transition_invalid", "service_order_closed",
        "service_order_unfinished_tasks", "service_order_history_immutable",
        "service_order_item_frozen", "service_order_item_no_delete",
        "service_order_item_source_invalid", "service_order_task_frozen",
        "service_order_task_transition_invalid"}},
  };
  return list;
}

TEST(SchemaObjects, EachScriptAddsItsObjectsAndCodes) {
  // Scripts are applied one at a time from an empty database, so each difference between snapshots
  // belongs to exactly one script.
  const auto available = static_cast<int>(embedded::migrations().size());
  SchemaDb db(0);
  auto before = read_objects(db);
  for (const auto& m : migrations()) {
    // Stops at the first listed version beyond the embedded scripts, so only scripts that exist
    // are checked.
    if (m.version > available) break;
    SCOPED_TRACE("migration " + std::to_string(m.version));
    db.migrate(m.version - 1, m.version);
    const auto after = read_objects(db);
    EXPECT_EQ(after.tables - before.tables, m.tables);
    EXPECT_EQ(after.indexes - before.indexes, m.indexes);
    EXPECT_EQ(after.triggers - before.triggers, m.triggers);
    EXPECT_EQ(after.views - before.views, m.views);
    std::set<std::string> introduced;
    // set_difference needs sorted input, which std::set gives; codes a script drops go unchecked,
    // and only the codes it adds are compared.
    std::set_difference(after.codes.begin(), after.codes.end(), before.codes.begin(),
                        before.codes.end(), std::inserter(introduced, introduced.end()));
    EXPECT_EQ(introduced, m.codes);
    // Each script must leave user_version at its own number.
    EXPECT_EQ(db.count("PRAGMA user_version"), m.version);
    before = after;
  }
  // After the walk the file must pass the integrity check and hold no row that breaks a foreign
  // key.
  EXPECT_EQ(db.scalar("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

TEST(SchemaObjects, EveryTableIsStrict) {
  SchemaDb db(static_cast<int>(embedded::migrations().size()));
  EXPECT_EQ(db.count("SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND type = "
                     "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND strict = 0"),
            0);
}

// The live connection runs with the schema untrusted: every function that a check, a default
// or a trigger calls must be one the engine still allows there.
TEST(SchemaObjects, WritesWorkWithUntrustedSchema) {
  SchemaDb db(8);
  // The writes below run the checks, defaults and triggers of scripts 1 to 8 while the schema is
  // untrusted.
  db.exec("PRAGMA trusted_schema = OFF");
  ASSERT_EQ(db.count("PRAGMA trusted_schema"), 0);
  add_customer(db, "c1");
  add_vehicle(db, "v1", "c1", "AAA1A11");
  add_employee(db, "ana");
  add_inspection(db, "i1", "v1");
  complete_inspection(db, "i1", "ana");
  db.exec("UPDATE workshop SET name = 'Oficina Central'");
  add_estimate(db, "e1", 1);
  add_revision(db, "r1", "e1", 1, "c1", "v1");
  add_estimate_item(db, "it1", "r1", 0);
  issue_revision(db, "r1");
  approve_revision(db, "r1");
  add_order(db, "o1", 1, "c1", "v1", "r1");
  add_task(db, "t1", "o1", "it1");
  // A settings value of '{' must fail with a CHECK rather than with an error about a disallowed
  // function, and the row's version stays at 2.
  EXPECT_EXT_CODE(db, "UPDATE app_personalization SET settings = '{'", SQLITE_CONSTRAINT_CHECK);
  EXPECT_EQ(db.count("SELECT version FROM app_personalization"), 2);
}

}  // namespace
}  // namespace velno::test
