// Whole-list answers kept with the connection, on a small generated workshop: after each kind of
// write (a command, plain SQL on the application's connection, a write rolled back, another
// connection's commit, a restore of an earlier copy), every kept read answers exactly what a
// fresh connection answers, both on its first call and when asked again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "workshop/command_caller.hpp"
#include "workshop/generator.hpp"

namespace velno::test {
namespace {

// One read the test repeats: a command name and its JSON arguments text, which is empty for
// commands called with none.
struct Read {
  const char* command;
  const char* arguments;
};

// Each of these reads is compared after every write. load_finance appears twice, once with no
// filters and once with a query, start date and limit, so both forms of its answer are checked;
// first_key picks the unfiltered one.
const Read kReads[] = {
    {"list_inspections", ""},
    {"list_estimates", ""},
    {"list_service_orders", ""},
    {"list_approved_order_sources", ""},
    {"list_employees", ""},
    {"load_finance", R"({"input":{}})"},
    {"load_finance", R"({"input":{"query":"a","from":"2020-01-01","limit":20}})"},
    {"load_inventory", R"({"input":{"query":"","offset":0,"limit":50,"reservation_order_id":null}})"},
};

// Answers are keyed by the command name followed by its arguments text, so the two load_finance
// reads get distinct keys while list_employees, with empty arguments, is keyed as just its name.
std::string key_of(const Read& read) { return std::string(read.command) + read.arguments; }

// The key of the first read of `command`.
std::string first_key(std::string_view command) {
  // Comparing a const char* with a string_view compares the text, not the pointers, so any
  // spelling of the name matches.
  for (const auto& read : kReads) {
    if (read.command == command) return key_of(read);
  }
  // An unknown command yields an empty key, which no answers map holds, so a later at() on it
  // would throw std::out_of_range.
  return {};
}

// Runs every statement in sql on the given connection and fails the test with SQLite's message and
// the SQL text. As an ASSERT inside a helper, a failure returns only from run, and the caller
// carries on.
void run(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "") << sql;
}

class KeptAnswers : public ::testing::Test {
 protected:
  // Runs once for the whole suite: it generates a workshop at factor 0.002 inside a temporary
  // folder and keeps only the database path.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    auto generated = workshop::generate_workshop(folder_->path() / "workshop", {.factor = 0.002});
    ASSERT_TRUE(generated) << generated.error();
    database_ = generated->database;
  }
  static void TearDownTestSuite() { delete folder_; }

  // Every read through `caller`, by command and arguments.
  static std::map<std::string, std::string> answers(workshop::CommandCaller& caller) {
    // Each read's text is stored even when it is unresolved, because EXPECT_TRUE only records the
    // failure, so the comparisons still run on every key.
    std::map<std::string, std::string> out;
    for (const auto& read : kReads) {
      const auto answer = caller.call(read.command, read.arguments);
      EXPECT_TRUE(answer.resolved) << read.command << ": " << answer.text;
      out[key_of(read)] = answer.text;
    }
    return out;
  }

  // SQL on the application's own connection, as a command would run it.
  static void on_application(workshop::CommandCaller& caller, const std::string& sql) {
    std::string error;
    EXPECT_TRUE(caller.with_connection(
        [&](sqlite3* db, std::string& failure) {
          // sqlite3_exec runs the statements in order and stops at the first error. The lambda
          // reports that error through its failure argument, and the EXPECT shows it as `error`.
          const bool ran = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
          if (!ran) failure = sqlite3_errmsg(db);
          return ran;
        },
        error))
        << error;
  }

  // Shared by the whole suite. folder_ is a raw pointer created in SetUpTestSuite and deleted in
  // TearDownTestSuite.
  static inline TempFolder* folder_ = nullptr;
  static inline std::filesystem::path database_;
};

TEST_F(KeptAnswers, EqualFreshAnswersAfterEveryKindOfWrite) {
  // The copy is taken before any write, so the last write can put the database back in its
  // generated state.
  const auto snapshot = folder_->path() / "snapshot.sqlite3";
  {
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // VACUUM INTO writes a complete copy of the database to a new file, through a connection
    // separate from any caller.
    run(plain, "VACUUM INTO '" + snapshot.string() + "'");
    sqlite3_close_v2(plain);
  }
  // One caller serves the whole loop, so whatever it keeps carries over from write to write.
  // before holds its answers as they stood before the first write.
  workshop::CommandCaller caller(database_);
  auto before = answers(caller);

  struct Write {
    const char* name;
    std::function<void()> write;
    // Only the first read of each listed command is checked for a change, so it must differ from
    // the answer fresh before this write.
    std::vector<const char*> changes;  // reads whose answer the write changes
  };
  // Picks the customer of the inspection with the highest number. The test expects that
  // inspection's row in list_inspections to show the rename.
  const std::string customer =
      "(SELECT v.customer_id FROM inspections i JOIN vehicles v ON v.id=i.vehicle_id ORDER BY i.number DESC LIMIT 1)";
  const Write writes[] = {
      {"an employee saved through its command",
       [&] {
         // Goes through the caller's own command path, unlike the plain SQL writes that follow.
         const auto saved = caller.call(
             "save_employee", R"({"input":{"name":"Aaron Novo","role":"","phone":"","email":"","notes":""}})");
         EXPECT_TRUE(saved.resolved) << saved.text;
       },
       {"list_employees"}},
      {"a customer renamed", [&] { on_application(caller, "UPDATE customers SET name=name||' Filho' WHERE id=" + customer); },
       {"list_inspections"}},
      {"a plate changed",
       [&] {
         on_application(caller, "UPDATE vehicles SET plate='ZZZ9Z99' WHERE id=(SELECT vehicle_id FROM inspections ORDER "
                                 "BY number DESC LIMIT 1)");
       },
       {"list_inspections"}},
      {"an estimate cancelled",
       [&] {
         // Cancels one issued revision that is also the latest revision of its estimate.
         on_application(caller,
                        "UPDATE estimate_revisions SET status='cancelled' WHERE id=(SELECT r.id FROM estimate_revisions r "
                        "WHERE r.status='issued' AND r.revision=(SELECT max(revision) FROM estimate_revisions WHERE "
                        "estimate_id=r.estimate_id) LIMIT 1)");
       },
       {"list_estimates"}},
      {"an order's due date moved",
       [&] {
         on_application(caller, "UPDATE service_orders SET due_date='2031-01-02' WHERE id=(SELECT id FROM service_orders "
                                 "WHERE status='open' ORDER BY number DESC LIMIT 1)");
       },
       {"list_service_orders"}},
      {"an account renamed",
       [&] { on_application(caller, "UPDATE finance_accounts SET name=name||' 2' WHERE id=(SELECT min(id) FROM finance_accounts)"); },
       {"load_finance"}},
      {"an account adjusted",
       [&] {
         const std::string account = "(SELECT min(id) FROM finance_accounts WHERE archived_at IS NULL)";
         // A single transaction with two inserts. First comes an event attributed to the first
         // unarchived employee, then a 1-cent adjustment entry that refers to that event by its
         // id, which is why the event is inserted first.
         on_application(caller,
                        "BEGIN; INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,"
                        "employee_name) SELECT 'e0000000-0000-4000-8000-000000000001','e0000000-0000-4000-8000-"
                        "000000000002','{}'," + account + ",'account_adjust','{}',id,name FROM employees WHERE "
                        "archived_at IS NULL LIMIT 1; INSERT INTO finance_entries(id,account_id,kind,signed_cents,"
                        "entry_date,notes,event_id) VALUES('e0000000-0000-4000-8000-000000000003'," + account +
                        ",'adjustment',1,'2026-01-02','Conferência','e0000000-0000-4000-8000-000000000001'); COMMIT");
       },
       {"load_finance"}},
      {"a product renamed",
       [&] { on_application(caller, "UPDATE inventory_products SET name='Aaa '||name WHERE id=(SELECT min(id) FROM inventory_products)"); },
       {"load_inventory"}},
      {"a write rolled back",
       [&] {
         // The update is undone inside the savepoint, so no read should change. The kept answers
         // must still equal the fresh ones.
         on_application(caller, "SAVEPOINT s; UPDATE customers SET name='Desfeito' WHERE id=" + customer +
                                    "; ROLLBACK TO s; RELEASE s");
       },
       {}},
      {"another connection's commit",
       [&] {
         // A separate connection commits behind the caller's back. The caller's kept answers must
         // still reflect a commit it did not make itself.
         sqlite3* plain = nullptr;
         ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
         run(plain, "UPDATE customers SET name='Outra Conexão' WHERE id=" + customer +
                        "; UPDATE employees SET role='Outra' WHERE id=(SELECT min(id) FROM employees)");
         sqlite3_close_v2(plain);
       },
       {"list_inspections", "list_employees"}},
      {"an earlier copy restored",
       [&] {
         sqlite3 *source = nullptr, *target = nullptr;
         ASSERT_EQ(sqlite3_open_v2(snapshot.c_str(), &source, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
         ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &target, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
         // Copies the snapshot over the live database. A step of -1 copies every page at once and
         // returns SQLITE_DONE when it has finished.
         sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
         ASSERT_NE(backup, nullptr) << sqlite3_errmsg(target);
         EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
         EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
         sqlite3_close_v2(source);
         sqlite3_close_v2(target);
       },
       {"list_inspections", "list_estimates", "list_service_orders", "list_employees", "load_finance",
        "load_inventory"}},
  };

  for (const auto& write : writes) {
    SCOPED_TRACE(write.name);
    write.write();
    // After each write the kept answers are read twice: the first call sees them just after the
    // write, and the second checks that the answers kept from that call are still right.
    const auto kept = answers(caller);
    const auto again = answers(caller);
    // A new caller has kept nothing, so its answers are the reference for this write.
    workshop::CommandCaller fresh_caller(database_);
    const auto fresh = answers(fresh_caller);
    for (const auto& read : kReads) {
      const auto key = key_of(read);
      EXPECT_TRUE(kept.at(key) == fresh.at(key)) << key;
      EXPECT_TRUE(again.at(key) == fresh.at(key)) << key << " asked again";
    }
    // Without this check a write that changed nothing visible would pass trivially, since kept and
    // fresh answers would both match the old state.
    for (const std::string_view command : write.changes) {
      EXPECT_TRUE(before.at(first_key(command)) != fresh.at(first_key(command))) << command << " should show the write";
    }
    // before advances so that each write is judged against the state left by the write before it.
    before = fresh;
  }
}

}  // namespace
}  // namespace velno::test
