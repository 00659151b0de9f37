// The finance entries' sums and the titles' creators kept with the connection: a titles report
// and the dashboard's balances follow a payment and a title made through the finance command and
// ones written by another connection, and a statement that reads the kept sums after a write without preparing them
// again fails rather than answering stale figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../finance/finance_world.hpp"
#include "kept_sums_support.hpp"
#include "reports/csv_export.hpp"
#include "reports/entry_sums.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class EntrySums : public FinanceWorld {
 protected:
  // The title's paid and remaining cells in a current titles report, and the dashboard's open
  // receivable balance and accounts' balance.
  std::string figures() {
    const auto [row, dashboard] =
        current_report_and_dashboard([&](std::string_view c, std::string a) { return call(c, std::move(a)); }, "titles");
    return row.value("paid_cents", "") + "/" + row.value("remaining_cents", "") + "/" +
           dashboard["money"].value("receivable_cents", "") + "/" + dashboard["money"].value("balance_cents", "");
  }
};

TEST_F(EntrySums, FiguresFollowEveryWriteOnAnyConnection) {
  const auto account = open_account("Caixa", 0, true);
  const auto title = create_title("receivable", 10000);
  EXPECT_EQ(figures(), "0/10000/10000/0");

  applied(pay(title, account, 2500));
  EXPECT_EQ(figures(), "2500/7500/7500/2500");

  // Another connection repeats that payment.
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,"
                             "employee_name) SELECT 'again-'||id,'again-'||request_id,command,entity_id,action,detail,"
                             "employee_id,employee_name FROM finance_events WHERE action='payment';"
                             "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,"
                             "entry_date,notes,event_id) SELECT 'again-'||id,account_id,title_id,kind,signed_cents,"
                             "amount_cents,entry_date,notes,'again-'||event_id FROM finance_entries WHERE "
                             "kind='payment'");
  EXPECT_EQ(figures(), "5000/5000/5000/5000");
}

// The creator of the newest title, as the report names it.
TEST_F(EntrySums, TitleCreatorsFollowEveryWriteOnAnyConnection) {
  const auto creator = [&] {
    return current_report_and_dashboard([&](std::string_view c, std::string a) { return call(c, std::move(a)); },
                                        "titles")
        .row.value("employee_name", "");
  };
  create_title("receivable", 10000);
  EXPECT_EQ(creator(), "Ana Souza");
  exec_on_another_connection(
      folder_.path() / "vezivud.sqlite3",
      std::string("INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,"
                  "party_name) VALUES('later',99,'payable','Aluguel',500,'2031-01-01','other','Locador');"
                  "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
                  "VALUES('later-event','later-request','{}','later','title_create','{}','") +
          kArchivedEmployee + "','Bruno Lima')");
  EXPECT_EQ(creator(), "Bruno Lima");
}

// A CSV of the titles, first read on its connection, names each title's creator.
TEST_F(EntrySums, TitlesCsvNamesTheCreators) {
  create_title("receivable", 10000);
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard);
  reports::ReportRead request;
  request.kind = "titles";
  request.from = request.until = "2020-01-01";
  request.current = true;
  const auto csv = reports::build_report_csv(guard->connection(), request);
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_NE(std::string(csv->bytes.begin(), csv->bytes.end()).find("\"Ana Souza\""), std::string::npos);
}

TEST_F(EntrySums, AStatementAfterAWriteWithoutPreparingFails) {
  create_title("receivable", 10000);
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard);
  sqlite3* db = guard->connection();
  ASSERT_TRUE(reports::prepare_entry_sums(db));
  const auto paid = [&] {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT velno_title_paid(id),velno_account_balance(id) FROM finance_titles", -1, &statement, nullptr),
              SQLITE_OK);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc;
  };
  EXPECT_EQ(paid(), SQLITE_ROW);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE finance_titles SET notes='x'", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(paid(), SQLITE_ERROR);
  ASSERT_TRUE(reports::prepare_entry_sums(db));
  EXPECT_EQ(paid(), SQLITE_ROW);
}

}  // namespace
}  // namespace velno::test
