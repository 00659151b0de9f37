// The stock movements and finance entries reports read their event's members per row instead of
// joining the event log, which is the same rows only while every such row's event exists. The
// application's connection guarantees it: the reference is NOT NULL and a foreign key enforced on
// that connection (the rows and the events are immutable, as the schema tests show, and a file
// with a foreign-key violation is never restored, as the maintenance tests show).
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

TEST(EventMembers, EveryMovementAndEntryNamesAnEventThatExists) {
  TempFolder folder;
  auto opened = db::open_database(folder.path() / "vezivud.sqlite3");
  ASSERT_TRUE(opened) << opened.error();
  auto guard = db::lock_database(*opened);
  ASSERT_TRUE(guard) << guard.error();
  sqlite3* db = guard->connection();
  EXPECT_EQ(text(db, "PRAGMA foreign_keys"), "1");

  struct Case {
    const char* rows;
    const char* events;
    const char* row_without_event;  // its other references left to the deferred check where they may
  };
  const Case cases[] = {
      {"finance_entries", "finance_events",
       "INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES('a','Conta','bank',1); INSERT INTO "
       "finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) VALUES('x','a','adjustment',5,"
       "'2026-01-01','Ajuste','no-event')"},
      {"inventory_movements", "inventory_events",
       "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES('x','no-product',1000,"
       "'in','no-event','Entrada')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string rows = c.rows, events = c.events;
    EXPECT_EQ(text(db, "SELECT \"notnull\" FROM pragma_table_info('" + rows + "') WHERE name='event_id'"), "1");
    EXPECT_EQ(text(db, "SELECT \"table\"||'.'||\"to\" FROM pragma_foreign_key_list('" + rows + "') WHERE "
                       "\"from\"='event_id'"),
              events + ".id");
    // A row naming a missing event never commits on the application's connection.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; PRAGMA defer_foreign_keys=ON;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.row_without_event, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(text(db, "SELECT count(*) FROM pragma_foreign_key_check('" + rows + "') WHERE parent='" + events + "'"),
              "1");
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT_FOREIGNKEY);
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(text(db, "SELECT count(*) FROM " + rows), "0");
  }
}

}  // namespace
}  // namespace velno::test
