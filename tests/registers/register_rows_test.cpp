// The register rows: each column's kind checked as the page's records need it, the existence
// count of a save, and the workshop row.
#include "registers/register_rows.hpp"

#include <gtest/gtest.h>

#include "registers/migrated_db.hpp"
#include "registers/workshop.hpp"

namespace velno::registers {
namespace {

// Builds register rows from literal SELECTs, so column kinds and values can be set that the strict
// schema would not store.
class RegisterRows : public ::testing::Test {
 protected:
  // The vehicle object written from a synthetic row, or its column error.
  std::string vehicle_from(const std::string& select) {
    // Only column positions count here: the literals fill the vehicle shape in order, id first and
    // archived_at last.
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.handle(), select.c_str(), -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    std::string text;
    auto written = append_register_row(text, statement, kVehicleShape);
    sqlite3_finalize(statement);
    // Answers either the JSON object text or the column error's message, so one EXPECT_EQ covers
    // both outcomes.
    return written ? text : written.error().message;
  }

  test::MigratedDb db;
};

TEST_F(RegisterRows, ColumnTypeAndRangeFailures) {
  // 2147483647 is the largest 32-bit value and is accepted; one more is refused. Column indexes
  // count from zero, so the year is column 5.
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m',2147483647,'','','','',NULL"),
            R"({"id":"i","customer_id":"c","plate":"p","brand":"b","model":"m","year":2147483647,"color":"",)"
            R"("notes":"","created_at":"","updated_at":"","archived_at":null})");
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m',2147483648,'','','','',NULL"),
            "coluna 5: 2147483648 fora do intervalo de 32 bits");
  // Text is not converted to a number. The parenthesised part is the column name SQLite gives the
  // result column, which is the literal's text unless AS sets it.
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m','2010','','','','',NULL"),
            "coluna 5 ('2010'): esperado INTEGER, encontrado TEXT");
  EXPECT_EQ(vehicle_from("SELECT 'i',NULL AS customer_id,'p','b','m',1,'','','','',NULL"),
            "coluna 1 (customer_id): esperado TEXT, encontrado NULL");
  // archived_at takes NULL, as in the first case, or TEXT; an INTEGER there is refused.
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m',1,'','','','',5"),
            "coluna 10 (5): esperado TEXT, encontrado INTEGER");
}

// Columns follow the shape's order, and the suffix is appended verbatim with its leading space.
TEST_F(RegisterRows, SelectNamesEveryColumnOnce) {
  EXPECT_EQ(register_select_sql(kCustomerShape, " WHERE id=?1"),
            "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at FROM customers "
            "WHERE id=?1");
  EXPECT_EQ(register_select_sql(kVehicleShape),
            "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,archived_at FROM vehicles");
}

// The same prepared statement is used three times, so count_rows_by_id must reset it between
// calls; the id match is case-sensitive.
TEST_F(RegisterRows, CountRowsByIdRunsAgain) {
  db.exec("INSERT INTO customers(id,name) VALUES ('c1','Ana')");
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM customers WHERE id=?1", -1, &statement, nullptr),
            SQLITE_OK);
  EXPECT_EQ(count_rows_by_id(statement, "c1"), 1);
  EXPECT_EQ(count_rows_by_id(statement, "C1"), 0);
  EXPECT_EQ(count_rows_by_id(statement, "c1"), 1);
  sqlite3_finalize(statement);
}

// Migration seeds one workshop row named "Minha oficina" with no logo; once that row is deleted,
// reading it is an error rather than an empty answer.
TEST_F(RegisterRows, WorkshopRowIsRequired) {
  const auto workshop = read_workshop(db.handle());
  ASSERT_TRUE(workshop.has_value());
  EXPECT_EQ(workshop->name, "Minha oficina");
  EXPECT_FALSE(workshop->logo.has_value());
  db.exec("PRAGMA foreign_keys=OFF; DELETE FROM workshop; PRAGMA foreign_keys=ON");
  EXPECT_EQ(read_workshop(db.handle()).error().message, "linha da oficina ausente");
}

}  // namespace
}  // namespace velno::registers
