// `load_operations_dashboard` through the real dispatcher: the period rule and its own span
// sentence, an empty database, the current portfolio against the period's values, settlements by
// day (a reversal-only day negative), today's agenda across midnight
// and exact sums beyond 2^53.
#include <gtest/gtest.h>

#include "report_world.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// The dates come from SQLite's own local clock, so they agree with how the dashboard computes
// "today".
class Dashboard : public ReportWorld {
 protected:
  Dashboard() {
    today_ = db_.scalar("SELECT date('now','localtime')");
    yesterday_ = db_.scalar("SELECT date('now','localtime','-1 day')");
    tomorrow_ = db_.scalar("SELECT date('now','localtime','+1 day')");
  }
  json period(std::string from, std::string until) { return {{"from", from}, {"until", until}}; }
  std::string today_, yesterday_, tomorrow_;
};

// 2024 is a leap year, so 2024-01-01 to 2025-01-01 spans 367 days inclusive and is refused.
// 2024-01-01 to 2024-12-31 spans 366 days and is accepted.
TEST_F(Dashboard, RefusesAnInvalidOrTooLongPeriod) {
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"from", "2024-01-01"}, {"until", "2025-01-01"}}, "Use período de até 366 dias."},
      {{{"from", "2026-03-02"}, {"until", "2026-03-01"}}, "Fim do período deve ser posterior ou igual ao início."},
      {{{"from", "2026-02-30"}, {"until", "2026-03-01"}}, "Período inválido."},
      {{{"from", "2026-3-01"}, {"until", "2026-03-01"}}, "Período inválido."},
  };
  for (const auto& [input, sentence] : cases) EXPECT_EQ(refusal("load_operations_dashboard", input), sentence) << input.dump();
  // An unknown field such as `today` is refused, so the caller cannot override the dashboard's own
  // date.
  EXPECT_NE(refusal("load_operations_dashboard", {{"from", "2026-03-01"}, {"until", "2026-03-01"}, {"today", "x"}})
                .find("unknown field `today`"),
            std::string::npos);
  EXPECT_NE(refusal("load_operations_dashboard", {{"from", "2026-03-01"}}).find("missing field `until`"), std::string::npos);
  EXPECT_TRUE(ok("load_operations_dashboard", period("2024-01-01", "2024-12-31")).is_object());
  // A two-element array is accepted as the from and until pair.
  EXPECT_TRUE(ok("load_operations_dashboard", json::array({"2026-03-01", "2026-03-01"})).is_object());
}

TEST_F(Dashboard, AnEmptyDatabaseAnswersZeros) {
  const auto answer = ok("load_operations_dashboard", period("2026-03-01", "2026-03-31"));
  EXPECT_EQ(answer["from"], "2026-03-01");
  EXPECT_EQ(answer["until"], "2026-03-31");
  EXPECT_EQ(answer["today"], today_);
  // Portfolio counts are JSON numbers. Money figures are decimal strings, except approved_unknown
  // and undated_approved, which are numbers.
  for (const auto& [key, value] : answer["portfolio"].items()) EXPECT_EQ(value, 0) << key;
  EXPECT_EQ(answer["portfolio"].size(), 10u);
  for (const auto& [key, value] : answer["money"].items()) {
    EXPECT_EQ(value, key == "approved_unknown" || key == "undated_approved" ? json(0) : json("0")) << key;
  }
  EXPECT_EQ(answer["money"].size(), 13u);
  EXPECT_EQ(answer["daily"], json::array());
  EXPECT_EQ(answer["order_statuses"], json::array());
  EXPECT_EQ(answer["conversion"]["emitted"], 0);
  // With nothing emitted, both rates are null rather than zero.
  EXPECT_EQ(answer["conversion"]["approval_basis_points"], nullptr);
  EXPECT_EQ(answer["conversion"]["order_basis_points"], nullptr);
}

TEST_F(Dashboard, PortfolioIsCurrentAndPeriodValuesFollowThePeriod) {
  account("a1");
  title("r-late", 1, "receivable", 1000, yesterday_);
  title("r-today", 2, "receivable", 700, today_);
  title("r-paid", 3, "receivable", 500, yesterday_);
  title("p-late", 4, "payable", 300, yesterday_);
  title("r-cancel", 5, "receivable", 900, yesterday_);
  entry("pay1", "a1", "payment", 500, "2026-02-10", "r-paid");
  entry("pay2", "a1", "payment", 400, "2026-02-11", "r-late");
  entry("rev2", "a1", "payment_reversal", -150, "2026-02-12", "r-late", "pay2");
  entry("adj", "a1", "adjustment", 10000, "2026-02-12");
  db_.exec("UPDATE finance_titles SET cancelled_at='2026-02-01T00:00:00.000Z' WHERE id='r-cancel'");
  add_vehicle(db_, "v1", "c1", "ABC1D23");
  add_vehicle(db_, "v2", "c1", "XYZ9W87");
  add_order(db_, "o1", 1, "c1", "v1");
  move_order(db_, "o1", {"open"});
  db_.exec("UPDATE service_orders SET due_date='" + yesterday_ + "' WHERE id='o1'");
  add_task(db_, "t1", "o1");
  add_order(db_, "o2", 2, "c1", "v2");
  add_task(db_, "t2", "o2");
  move_order(db_, "o2", {"open", "in_progress"});
  db_.exec("UPDATE service_order_tasks SET status='in_progress' WHERE id='t2'");
  db_.exec("UPDATE service_order_tasks SET status='completed',completed_at='2026-02-01T00:00:00.000Z' WHERE id='t2'");
  move_order(db_, "o2", {"completed"});

  // An appointment from 22:00 yesterday to 01:00 today local time, in progress; a cancelled one
  // in the same hours; both in São Paulo (−03:00).
  const auto utc = [&](const std::string& date, const char* time) {
    // São Paulo is −03:00, so adding three hours gives UTC. For example, 22:00 yesterday becomes
    // 01:00 today in Z time.
    return db_.scalar("SELECT strftime('%Y-%m-%dT%H:%M:%SZ','" + date + " " + time + "','+3 hours')");
  };
  add_appointment(db_, "ap1", 1, utc(yesterday_, "22:00:00"), utc(today_, "01:00:00"), "", "v1");
  db_.exec("UPDATE appointments SET status='arrived' WHERE id='ap1'");
  db_.exec("UPDATE appointments SET status='in_progress' WHERE id='ap1'");
  add_appointment(db_, "ap2", 2, utc(yesterday_, "22:00:00"), utc(today_, "01:00:00"), "", "v2");
  db_.exec("UPDATE appointments SET status='cancelled' WHERE id='ap2'");

  const auto february = ok("load_operations_dashboard", period("2026-02-01", "2026-02-28"));
  const auto& p = february["portfolio"];
  EXPECT_EQ(p["orders"], 1);
  EXPECT_EQ(p["ready_orders"], 1);
  EXPECT_EQ(p["late_orders"], 1);
  EXPECT_EQ(p["late_tasks"], 1);  // the task has no due date of its own: the order's counts
  EXPECT_EQ(p["receivable_late"], 1);
  EXPECT_EQ(p["payable_late"], 1);
  // ap1 spans midnight into today and counts. ap2 has the same hours but is cancelled, so it does
  // not count.
  EXPECT_EQ(p["agenda_today"], 1);
  const auto& m = february["money"];
  // The balance counts the adjustment: 500 + 400 − 150 + 10000 = 10750.
  EXPECT_EQ(m["balance_cents"], "10750");
  // r-late's open balance is 1000 − (400 − 150) = 750. Adding r-today's 700 gives 1450, while
  // r-paid is settled and r-cancel is cancelled.
  EXPECT_EQ(m["receivable_cents"], "1450");
  EXPECT_EQ(m["receivable_late_cents"], "750");
  EXPECT_EQ(m["payable_cents"], "300");
  EXPECT_EQ(m["payable_late_cents"], "300");
  // Income is 500 + 400 − 150 = 750. The adjustment is excluded here although it counts in the
  // balance.
  EXPECT_EQ(m["income_cents"], "750");
  EXPECT_EQ(m["expense_cents"], "0");
  EXPECT_EQ(m["net_cents"], "750");
  EXPECT_EQ(february["daily"], json::parse(R"([{"entry_date":"2026-02-10","income_cents":"500","expense_cents":"0"},
      {"entry_date":"2026-02-11","income_cents":"400","expense_cents":"0"},
      {"entry_date":"2026-02-12","income_cents":"-150","expense_cents":"0"}])"));
  EXPECT_EQ(february["order_statuses"], json::parse(R"([{"status":"completed","count":1},{"status":"open","count":1}])"));

  // Another period changes the period's values only.
  const auto later = ok("load_operations_dashboard", period("2026-02-12", "2026-02-12"));
  EXPECT_EQ(later["portfolio"], february["portfolio"]);
  for (const char* key : {"balance_cents", "receivable_cents", "payable_cents", "receivable_late_cents", "payable_late_cents"}) {
    EXPECT_EQ(later["money"][key], february["money"][key]) << key;
  }
  // Only the reversal falls on 2026-02-12, and the adjustment on that day is not income.
  EXPECT_EQ(later["money"]["income_cents"], "-150");
  EXPECT_EQ(later["money"]["net_cents"], "-150");
  // Titles due in the period: face value without the cancelled one, open balance of the rest.
  const auto due = ok("load_operations_dashboard", period(yesterday_, today_));
  // Titled is 1000 + 700 + 500 = 2200, without the cancelled 900. Forecast is the open balances
  // 750 + 700 + 0 = 1450.
  EXPECT_EQ(due["money"]["titled_cents"], "2200");
  EXPECT_EQ(due["money"]["forecast_cents"], "1450");
}

// 1001 openings of 9×10^12 cents sum to 9.009×10^15, which is above 2^53 ≈ 9.007×10^15. A
// floating-point sum would round, so the exact string shows integer arithmetic.
TEST_F(Dashboard, SumsBeyondTwoToTheFiftyThirdAreExact) {
  db_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1001) INSERT INTO "
           "finance_accounts(id,name,kind) SELECT printf('acc%04d',i),printf('Conta %04d',i),'bank' FROM n");
  db_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1001) INSERT INTO "
           "finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) SELECT "
           "printf('ev%04d',i),printf('rq%04d',i),'{}','x','account_opening','{}','e1','Ana Souza' FROM n");
  db_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1001) INSERT INTO "
           "finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) SELECT printf('op%04d',i),"
           "printf('acc%04d',i),'opening',9000000000000,'2026-01-01','Saldo inicial',printf('ev%04d',i) FROM n");
  EXPECT_EQ(ok("load_operations_dashboard", period("2026-02-01", "2026-02-28"))["money"]["balance_cents"],
            "9009000000000000");
}

}  // namespace
}  // namespace velno::test
