// Employees, the inspection's responsible employee and the vehicle catalogue (migration 4).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// The prefix ends with a space so that a WHERE clause, or a further ", column = value" assignment
// as in ArchivedEmployeeChangesOnlyWhenRestored, can be appended straight after it.
constexpr auto kArchive = "UPDATE employees SET archived_at = '2026-01-01T00:00:00.000Z' ";

// Each test starts at migration 4 with customer c1, vehicle v1, active employee "ana", archived
// employee "old", the draft inspection "draft" and the inspection "done" completed by ana.
class EmployeeSchema : public ::testing::Test {
 protected:
  // The steps follow the references between rows: the customer comes before its vehicle, the
  // vehicle before its inspections, and ana before the completion that names her; "old" is
  // archived only after it has been inserted.
  EmployeeSchema() : db(4) {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    add_employee(db, "ana", "Ana Souza");
    add_employee(db, "old", "Otávio Lima");
    db.exec(std::string(kArchive) + "WHERE id = 'old'");
    add_inspection(db, "draft", "v1");
    add_inspection(db, "done", "v1");
    complete_inspection(db, "done", "ana");
  }
  SchemaDb db;
};

// Every case must abort, so no case changes the fixture rows that the later cases rely on.
TEST_F(EmployeeSchema, AbortCodes) {
  const struct {
    const char* sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM employees WHERE id = 'ana'", "employee_no_delete"},
      {"UPDATE employees SET name = 'Otávio L.' WHERE id = 'old'", "employee_archived"},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, employee_id) "
       "VALUES ('i3', 'v1', '2026-03-02T09:30', 'old')",
       "employee_inactive"},
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, employee_id) "
       "VALUES ('i3', 'v1', '2026-03-02T09:30', 'nobody')",
       "employee_inactive"},
      {"UPDATE inspections SET employee_id = 'old' WHERE id = 'draft'", "employee_inactive"},
      {"UPDATE inspections SET status = 'completed', completed_at = '2026-03-02T10:00:00.000Z', "
       "snapshot = '{}' WHERE id = 'draft'",
       "inspection_employee_required"},
      // The completed-insert guard was created after the employee guard, so it speaks first.
      {"INSERT INTO inspections (id, vehicle_id, inspected_at, employee_id, responsible, status, "
       "completed_at, snapshot) VALUES ('i3', 'v1', '2026-03-02T09:30', 'old', 'Otávio Lima', "
       "'completed', '2026-03-02T10:00:00.000Z', '{}')",
       "inspection_employee_required"},
  };
  // EXPECT_ABORT matches the code carried by the abort, so a statement that fails for another
  // reason does not pass as one of these.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

// An archived row accepts a new archive timestamp, a restore that renames in the same statement,
// and an archive that also changes the role; the final read shows that both edits were kept.
TEST_F(EmployeeSchema, ArchivedEmployeeChangesOnlyWhenRestored) {
  db.exec("UPDATE employees SET archived_at = '2026-02-01T00:00:00.000Z' WHERE id = 'old'");
  db.exec("UPDATE employees SET archived_at = NULL, name = 'Otávio L.' WHERE id = 'old'");
  db.exec(std::string(kArchive) + ", role = 'Pintor' WHERE id = 'old'");
  // The name comes from the restore statement and the role from the re-archive, joined with '|'.
  EXPECT_EQ(db.scalar("SELECT name || '|' || role FROM employees WHERE id = 'old'"),
            "Otávio L.|Pintor");
  // A name padded with spaces is refused by a CHECK constraint rather than by a trigger, so the
  // extended result code is tested instead of an abort code.
  EXPECT_EXT_CODE(db, "INSERT INTO employees (id, name) VALUES ('e3', ' B ')",
                  SQLITE_CONSTRAINT_CHECK);
}

// Completion compares the responsible text with the employee's name, and the comparison is
// case-sensitive: 'ana souza' is refused and 'Ana Souza' is accepted.
TEST_F(EmployeeSchema, CompletionNeedsTheEmployeeNamedExactly) {
  db.exec("UPDATE inspections SET employee_id = 'ana', responsible = 'ana souza' "
          "WHERE id = 'draft'");
  const auto complete =
      "UPDATE inspections SET status = 'completed', completed_at = '2026-03-02T10:00:00.000Z', "
      "snapshot = '{}' WHERE id = 'draft'";
  EXPECT_ABORT(db, complete, "inspection_employee_required");
  db.exec("UPDATE inspections SET responsible = 'Ana Souza' WHERE id = 'draft'");
  db.exec(complete);
  EXPECT_EQ(db.scalar("SELECT status FROM inspections WHERE id = 'draft'"), "completed");
}

TEST_F(EmployeeSchema, EmployeeChangeOfCompletedInspection) {
  // The employee guard runs before the lock of the final inspection.
  EXPECT_ABORT(db, "UPDATE inspections SET employee_id = 'old' WHERE id = 'done'",
               "employee_inactive");
  // bia is active, so the employee guard lets the change through and only the lock of the
  // completed inspection refuses it.
  add_employee(db, "bia", "Bia Reis");
  EXPECT_ABORT(db, "UPDATE inspections SET employee_id = 'bia' WHERE id = 'done'",
               "inspection_locked");
  // Writing back the employee the inspection already has is still refused by the lock.
  EXPECT_ABORT(db, "UPDATE inspections SET employee_id = 'ana' WHERE id = 'done'",
               "inspection_locked");
  // A draft may drop its employee; older inspections simply have none.
  db.exec("UPDATE inspections SET employee_id = 'ana' WHERE id = 'draft'");
  // Clearing the employee of a draft is accepted, so the employee guard does not treat NULL as an
  // inactive employee.
  db.exec("UPDATE inspections SET employee_id = NULL WHERE id = 'draft'");
}

// The seed counts add up: the per-brand figures below sum to 111 over 22 brands, matching the
// model and brand totals.
TEST(SchemaCatalogue, SeedRows) {
  SchemaDb db(4);
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_brands WHERE custom = 0"), 22);
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_models WHERE custom = 0"), 111);
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_colors WHERE custom = 0"), 15);
  // Only brands are checked for custom rows here; models and colours are checked through their
  // custom = 0 counts above.
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_brands WHERE custom <> 0"), 0);
  // Brands in their order, each with its number of models.
  EXPECT_EQ(db.scalar("SELECT group_concat(n, ',') FROM (SELECT (SELECT count(*) FROM "
                      "vehicle_models m WHERE m.brand_id = b.id) AS n FROM vehicle_brands b "
                      "ORDER BY b.rowid)"),
            "9,9,9,6,6,6,5,6,5,5,4,3,4,5,4,4,4,3,4,5,2,3");
  // The key drops the hyphen and the capitals of "HR-V", and the model id is the brand id, a '-'
  // and the key.
  EXPECT_EQ(db.scalar("SELECT name || '|' || brand_id || '|' || normalized_key "
                      "FROM vehicle_models WHERE id = 'seed-brand-honda-hrv'"),
            "HR-V|seed-brand-honda|hrv");
  EXPECT_EQ(db.scalar("SELECT name FROM vehicle_brands WHERE id = 'seed-brand-citroen'"),
            "Citroën");
  EXPECT_EQ(db.scalar("SELECT name FROM vehicle_models WHERE id = 'seed-brand-bmw-serie1'"),
            "Série 1");
  EXPECT_EQ(db.scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM vehicle_colors "
                      "ORDER BY rowid)"),
            "Branco,Preto,Prata,Cinza,Vermelho,Azul,Verde,Amarelo,Bege,Marrom,Dourado,Laranja,"
            "Roxo,Branco Pérola,Cinza Nardo");
  // Every seeded identifier is built from its key.
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_brands WHERE id <> 'seed-brand-' || "
                     "normalized_key"),
            0);
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_models WHERE id <> brand_id || '-' || "
                     "normalized_key"),
            0);
  EXPECT_EQ(db.count("SELECT count(*) FROM vehicle_colors WHERE id <> 'seed-color-' || "
                     "normalized_key"),
            0);
  // GLOB '*[^a-z0-9]*' matches any key holding a character other than a lowercase ASCII letter or
  // a digit, across all three tables.
  EXPECT_EQ(db.count("SELECT count(*) FROM (SELECT normalized_key FROM vehicle_models "
                     "UNION ALL SELECT normalized_key FROM vehicle_brands UNION ALL SELECT "
                     "normalized_key FROM vehicle_colors) WHERE normalized_key GLOB '*[^a-z0-9]*'"),
            0);
}

// The cases share one database, and each case expected to succeed is kept, so m1 and both
// deletions are still there for the checks after the loop.
TEST(SchemaCatalogue, KeysAndDeletes) {
  SchemaDb db(4);
  const struct {
    const char* sql;
    int extended_code;
  } cases[] = {
      {"INSERT INTO vehicle_brands (id, name, normalized_key) VALUES ('b1', 'VW', 'volkswagen')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO vehicle_models (id, brand_id, name, normalized_key) "
       "VALUES ('m1', 'seed-brand-fiat', 'Gol', 'gol')",
       SQLITE_OK},
      {"INSERT INTO vehicle_models (id, brand_id, name, normalized_key) "
       "VALUES ('m2', 'seed-brand-fiat', 'Uno', 'uno')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO vehicle_colors (id, name, normalized_key) VALUES ('k1', 'Ouro', '')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO vehicle_colors (id, name, normalized_key, custom) "
       "VALUES ('k1', 'Ouro', 'ouro', 2)",
       SQLITE_CONSTRAINT_CHECK},
      {"DELETE FROM vehicle_colors WHERE id = 'seed-color-roxo'", SQLITE_OK},
      {"DELETE FROM vehicle_models WHERE id = 'seed-brand-gwm-ora03'", SQLITE_OK},
  };
  // SQLITE_OK cases must succeed; the others must fail with exactly that extended constraint code.
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
  // The row m1 was inserted without a custom value, yet reads back 1, while the seeded rows hold
  // 0.
  EXPECT_EQ(db.count("SELECT custom FROM vehicle_models WHERE id = 'm1'"), 1);
  // The brand delete is refused by a restriction even after one of its seeded models was removed
  // above.
  EXPECT_ABORT(db, "DELETE FROM vehicle_brands WHERE id = 'seed-brand-gwm'", kDeleteRestricted);
}

}  // namespace
}  // namespace velno::test
