// The finance entries' sums kept with the connection: a titles report and the dashboard's
// balances follow a payment made through the finance command and one written by another
// connection, and a statement that reads the kept sums after a write without preparing them
// again fails rather than answering stale figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../finance/finance_world.hpp"
#include "reports/entry_sums.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class EntrySums : public FinanceWorld {
 protected:
  // The title's paid and remaining cells in a current titles report, and the dashboard's open
  // receivable balance and accounts' balance.
  std::string figures() {
    const auto report = call("load_report", R"({"input":{"kind":"titles","from":"2020-01-01","until":"2020-01-01",)"
                                            R"("current":true}})");
    const auto dashboard = call("load_operations_dashboard", R"({"input":{"from":"2020-01-01","until":"2020-01-01"}})");
    if (!report.starts_with("ok:") || !dashboard.starts_with("ok:")) return report + " " + dashboard;
    const auto row = json::parse(report.substr(3))["rows"].at(0);
    const auto money = json::parse(dashboard.substr(3))["money"];
    return row["paid_cents"].get<std::string>() + "/" + row["remaining_cents"].get<std::string>() + "/" +
           money["receivable_cents"].get<std::string>() + "/" + money["balance_cents"].get<std::string>();
  }
};

TEST_F(EntrySums, FiguresFollowEveryWriteOnAnyConnection) {
  const auto account = open_account("Caixa", 0, true);
  const auto title = create_title("receivable", 10000);
  EXPECT_EQ(figures(), "0/10000/10000/0");

  applied(pay(title, account, 2500));
  EXPECT_EQ(figures(), "2500/7500/7500/2500");

  // Another connection repeats that payment.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.path() / "vezivud.sqlite3").c_str(), &other), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(other,
                         "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,"
                         "employee_name) SELECT 'again-'||id,'again-'||request_id,command,entity_id,action,detail,"
                         "employee_id,employee_name FROM finance_events WHERE action='payment';"
                         "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,"
                         "notes,event_id) SELECT 'again-'||id,account_id,title_id,kind,signed_cents,amount_cents,"
                         "entry_date,notes,'again-'||event_id FROM finance_entries WHERE kind='payment'",
                         nullptr, nullptr, &message),
            SQLITE_OK)
      << message;
  sqlite3_free(message);
  sqlite3_close(other);
  EXPECT_EQ(figures(), "5000/5000/5000/5000");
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
