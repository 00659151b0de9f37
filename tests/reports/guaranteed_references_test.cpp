// Some report statements read a referenced record per row instead of joining it (the event of a
// stock movement or finance entry) or add up rows by another path (the dashboard's cash totals
// from its settlements by day), which answers the same only while every such reference names a
// record that exists. The application's connection guarantees it: the reference is NOT NULL (a
// settlement's title by a CHECK) and a foreign key enforced on that connection. The referencing
// rows and the records they name are never deleted or changed (the schema tests show their
// triggers), and a file with a foreign-key violation is never restored (the maintenance tests).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "db/lock.hpp"

namespace velno::test {
namespace {

// The first column of the first row of `sql` as text ("" without a row or for NULL).
std::string text(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  std::string value;
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return value;
}

constexpr auto kAccount = "INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES('a','Conta','bank',1);";
constexpr auto kEvent =
    "INSERT INTO employees(id,name) VALUES('e','Ana'); INSERT INTO finance_events(id,request_id,command,entity_id,"
    "action,detail,employee_id,employee_name) VALUES('f','r','{}','x','test','{}','e','Ana');";

TEST(GuaranteedReferences, EveryReferenceTheReportsRelyOnNamesARecordThatExists) {
  TempFolder folder;
  auto opened = db::open_database(folder.path() / "vezivud.sqlite3");
  ASSERT_TRUE(opened) << opened.error();
  auto guard = db::lock_database(*opened);
  ASSERT_TRUE(guard) << guard.error();
  sqlite3* db = guard->connection();
  EXPECT_EQ(text(db, "PRAGMA foreign_keys"), "1");

  struct Case {
    const char* rows;
    const char* column;
    const char* records;  // "table.column" named
    bool not_null;
    std::string missing;  // a row naming a missing record, its other references met
  };
  const Case cases[] = {
      {"finance_entries", "event_id", "finance_events.id", true,
       std::string(kAccount) + "INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) "
                               "VALUES('x','a','adjustment',5,'2026-01-01','Ajuste','no-event')"},
      {"inventory_movements", "event_id", "inventory_events.id", true,
       "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES('x','no-product',1000,"
       "'in','no-event','Entrada')"},
      {"finance_entries", "account_id", "finance_accounts.id", true,
       std::string(kEvent) + "INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) "
                             "VALUES('x','no-account','adjustment',5,'2026-01-01','Ajuste','f')"},
      {"finance_entries", "title_id", "finance_titles.id", false,
       std::string(kAccount) + kEvent +
           "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,"
           "event_id) VALUES('x','a','no-title','payment',5,5,'2026-01-01','Pagamento','f')"},
  };
  for (const auto& c : cases) {
    const std::string rows = c.rows, column = c.column;
    SCOPED_TRACE(rows + "." + column);
    EXPECT_EQ(text(db, "SELECT \"notnull\" FROM pragma_table_info('" + rows + "') WHERE name='" + column + "'"),
              c.not_null ? "1" : "0");
    EXPECT_EQ(text(db, "SELECT \"table\"||'.'||\"to\" FROM pragma_foreign_key_list('" + rows + "') WHERE \"from\"='" +
                           column + "'"),
              c.records);
    // A row naming a missing record never commits on the application's connection, even with
    // every foreign key deferred to the commit.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; PRAGMA defer_foreign_keys=ON;", nullptr, nullptr, nullptr), SQLITE_OK);
    // (A trigger of the schema may refuse the row first: a missing account has no balance.)
    if (sqlite3_exec(db, c.missing.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
      const std::string records = c.records;
      EXPECT_EQ(text(db, "SELECT count(*) FROM pragma_foreign_key_check('" + rows + "') WHERE parent='" +
                             records.substr(0, records.find('.')) + "'"),
                "1");
      EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(text(db, "SELECT count(*) FROM " + rows), "0");
  }
  // A settlement names its title.
  const auto settlement_without_title = std::string("BEGIN;") + kAccount + kEvent +
                                        "INSERT INTO finance_entries(id,account_id,kind,signed_cents,amount_cents,"
                                        "entry_date,notes,event_id) VALUES('x','a','payment',5,5,'2026-01-01',"
                                        "'Pagamento','f')";
  EXPECT_EQ(sqlite3_exec(db, settlement_without_title.c_str(), nullptr, nullptr, nullptr), SQLITE_CONSTRAINT_CHECK);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace velno::test
