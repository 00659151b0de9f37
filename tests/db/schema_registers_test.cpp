// Workshop, customers and vehicles (migration 1) and their archiving rules (migration 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// GLOB pattern, already quoted as an SQL literal, for a UTC timestamp with milliseconds such as
// 2026-01-01T00:00:00.000Z; each [0-9] matches one digit, while '.', 'T' and 'Z' match themselves.
constexpr auto kNowPattern =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z'";

TEST(SchemaRegisters, WorkshopIsOneSeededRow) {
  SchemaDb db(1);
  // Migration 1 seeds one workshop row with a name, an empty phone, email and address, and no
  // logo, so (logo IS NULL) gives 1.
  EXPECT_EQ(db.scalar("SELECT name || '|' || phone || '|' || email || '|' || address || '|' || "
                      "(logo IS NULL) FROM workshop WHERE id = 1"),
            "Minha oficina||||1");
  // The seeded updated_at is written in the timestamp form that the pattern describes.
  EXPECT_EQ(db.count("SELECT count(*) FROM workshop WHERE updated_at GLOB " +
                     std::string(kNowPattern)),
            1);
  // A second workshop row is refused by a CHECK.
  EXPECT_EXT_CODE(db, "INSERT INTO workshop (id, name) VALUES (2, 'Outra oficina')",
                  SQLITE_CONSTRAINT_CHECK);
  // A single letter padded with spaces is refused as the workshop name, as it is for customer
  // names below.
  EXPECT_EXT_CODE(db, "UPDATE workshop SET name = ' A '", SQLITE_CONSTRAINT_CHECK);
  // A blob in logo is refused as a type error of the STRICT table, not by a CHECK.
  EXPECT_EXT_CODE(db, "UPDATE workshop SET logo = zeroblob(10)", SQLITE_CONSTRAINT_DATATYPE);
}

struct WriteCase {
  const char* sql;
  int extended_code;  // SQLITE_OK when the write is accepted
};

TEST(SchemaRegisters, ColumnRules) {
  SchemaDb db(1);
  add_customer(db, "c1", "12345678901");
  add_vehicle(db, "v1", "c1", "ABC1D23");
  // The cases run in order on one database. Refused writes leave no row, so ids c2 and v2 are
  // retried until one passes, and accepted rows (c2, c3, v2, v3) stay for the checks after the
  // loop; plate ABC1D23 already belongs to v1, hence the UNIQUE failure.
  const std::vector<WriteCase> cases = {
      {"INSERT INTO customers (id, name) VALUES ('c2', ' A ')", SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO customers (id, name, document) VALUES ('c2', 'Bia', '123456789012345')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO customers (id, name, document) VALUES ('c2', 'Bia', '12345678901')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO customers (id, name) VALUES ('c2', 'Bia')", SQLITE_OK},
      {"INSERT INTO customers (id, name) VALUES ('c3', 'Caio')", SQLITE_OK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('v2', 'c1', 'abc1d23', 'Fiat', 'Uno')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('v2', 'c1', 'ABC1D2', 'Fiat', 'Uno')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('v2', 'c1', 'ABC1D23', 'Fiat', 'Uno')",
       SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('v2', 'nobody', 'XYZ9Z99', 'Fiat', 'Uno')",
       SQLITE_CONSTRAINT_FOREIGNKEY},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v2', 'c1', 'XYZ9Z99', 'Fiat', 'Uno', 1899)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v2', 'c1', 'XYZ9Z99', 'Fiat', 'Uno', 2101)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v2', 'c1', 'XYZ9Z99', 'Fiat', 'Uno', 'dois mil')",
       SQLITE_CONSTRAINT_DATATYPE},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v2', 'c1', 'XYZ9Z99', 'Fiat', 'Uno', 2010.5)",
       SQLITE_CONSTRAINT_DATATYPE},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('v2', 'c1', 'XYZ9Z99', ' ', 'Uno')",
       SQLITE_CONSTRAINT_CHECK},
      // The engine's upper() changes ASCII letters only: an accented lower-case vowel passes.
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v2', 'c1', 'ABCé123', 'Fiat', 'Uno', '2010')",
       SQLITE_OK},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model, year) "
       "VALUES ('v3', 'c1', 'XYZ9Z99', 'Fiat', 'Uno', NULL)",
       SQLITE_OK},
  };
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
  // c1 still owns v1, v2 and v3, so deleting it aborts with the restricted-delete code.
  EXPECT_ABORT(db, "DELETE FROM customers WHERE id = 'c1'", kDeleteRestricted);
  // v2's year was given as the text '2010', and the STRICT integer column stores it as integer
  // 2010, while 'dois mil' and 2010.5 were refused as type errors.
  EXPECT_EQ(db.scalar("SELECT typeof(year) || ' ' || year FROM vehicles WHERE id = 'v2'"),
            "integer 2010");
  // c1, c2 and c3 each carry timestamps in the expected form on both created_at and updated_at.
  EXPECT_EQ(db.count("SELECT count(*) FROM customers WHERE created_at GLOB " +
                     std::string(kNowPattern) + " AND updated_at GLOB " + kNowPattern),
            3);
}

TEST(SchemaRegisters, CustomerNameIndexComparesWithoutAsciiCase) {
  SchemaDb db(1);
  // Rows with cid >= 0 are the indexed columns, which leaves out the rowid entry with cid -1;
  // NOCASE folds ASCII letters only.
  EXPECT_EQ(db.scalar("SELECT coll FROM pragma_index_xinfo('customers_name') WHERE cid >= 0"),
            "NOCASE");
}

// Migration 2: every code it introduces, each reached by the smallest write.
TEST(SchemaArchiving, AbortCodes) {
  // Three owners: 'active' with an active vehicle, 'gone' archived with no vehicle, and 'idle'
  // still active with an archived vehicle.
  SchemaDb db(2);
  add_customer(db, "active");
  add_vehicle(db, "active-car", "active", "AAA1A11");
  add_customer(db, "gone");
  db.exec("UPDATE customers SET archived_at = '2026-01-01T00:00:00.000Z' WHERE id = 'gone'");
  add_customer(db, "idle");
  add_vehicle(db, "idle-car", "idle", "BBB2B22");
  db.exec("UPDATE vehicles SET archived_at = '2026-01-01T00:00:00.000Z' WHERE id = 'idle-car'");

  const struct {
    const char* sql;
    const char* code;
  } cases[] = {
      {"UPDATE customers SET archived_at = '2026-02-01T00:00:00.000Z' WHERE id = 'active'",
       "customer_has_active_vehicles"},
      {"INSERT INTO vehicles (id, customer_id, plate, brand, model) "
       "VALUES ('new-car', 'gone', 'CCC3C33', 'Fiat', 'Uno')",
       "owner_is_archived"},
      {"UPDATE vehicles SET customer_id = 'gone' WHERE id = 'active-car'", "owner_is_archived"},
      {"UPDATE customers SET name = 'Outro nome' WHERE id = 'gone'", "record_is_archived"},
      // Rewriting the same value is an edit all the same.
      {"UPDATE customers SET notes = notes WHERE id = 'gone'", "record_is_archived"},
      {"UPDATE vehicles SET color = 'Azul' WHERE id = 'idle-car'", "record_is_archived"},
      // The edit guard was created after the owner guard, so it speaks first.
      {"UPDATE vehicles SET customer_id = 'gone' WHERE id = 'idle-car'", "record_is_archived"},
  };
  // Each write must abort with its code, and the abort undoes the statement, so every case meets
  // the state set up above.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST(SchemaArchiving, ArchiveAndRestoreInOrder) {
  SchemaDb db(2);
  add_customer(db, "c1");
  add_vehicle(db, "v1", "c1", "AAA1A11");
  // Archiving goes in order: a customer with an active vehicle is refused, so the vehicle is
  // archived first.
  EXPECT_ABORT(db, "UPDATE customers SET archived_at = '2026-02-01T00:00:00.000Z' WHERE id = 'c1'",
               "customer_has_active_vehicles");
  db.exec("UPDATE vehicles SET archived_at = '2026-02-01T00:00:00.000Z' WHERE id = 'v1'");
  db.exec("UPDATE customers SET archived_at = '2026-02-01T00:00:00.000Z' WHERE id = 'c1'");

  // A vehicle cannot come back before its owner; an archived plate stays taken.
  EXPECT_ABORT(db, "UPDATE vehicles SET archived_at = NULL WHERE id = 'v1'", "owner_is_archived");
  // c2 is active, yet the plate of archived v1 still fails the unique constraint.
  add_customer(db, "c2");
  EXPECT_EXT_CODE(db,
                  "INSERT INTO vehicles (id, customer_id, plate, brand, model) "
                  "VALUES ('v2', 'c2', 'AAA1A11', 'Fiat', 'Uno')",
                  SQLITE_CONSTRAINT_UNIQUE);
  // Only an active vehicle needs an active owner.
  db.exec("INSERT INTO vehicles (id, customer_id, plate, brand, model, archived_at) "
          "VALUES ('v3', 'c1', 'DDD4D44', 'Fiat', 'Uno', '2026-02-01T00:00:00.000Z')");

  // Restoring goes the other way, owner first and then vehicle, after which edits are accepted
  // again.
  db.exec("UPDATE customers SET archived_at = NULL WHERE id = 'c1'");
  db.exec("UPDATE vehicles SET archived_at = NULL WHERE id = 'v1'");
  db.exec("UPDATE customers SET name = 'Nome novo' WHERE id = 'c1'");
  // Restoring does not make c1 deletable, because it still owns v1 and v3.
  EXPECT_ABORT(db, "DELETE FROM customers WHERE id = 'c1'", kDeleteRestricted);
  // c1 and c2 are active again, which gives 2.
  EXPECT_EQ(db.count("SELECT count(*) FROM customers WHERE archived_at IS NULL"), 2);
}

}  // namespace
}  // namespace velno::test
