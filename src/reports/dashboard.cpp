// The operations dashboard (see dashboard.hpp).
#include "reports/dashboard.hpp"

#include <utility>

#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/local_time.hpp"
#include "db/db_error.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "reports/catalogue.hpp"
#include "reports/engine.hpp"
#include "reports/entry_sums.hpp"
#include "reports/first_issues.hpp"
#include "reports/latest_approvals.hpp"
#include "reports/money_text.hpp"
#include "reports/request.hpp"
#include "reports/shared_counts.hpp"
#include "reports/stock_balances.hpp"

namespace velno::reports {

namespace {

using Json = nlohmann::json;

constexpr auto kInvalidFinanceTotal = "Total financeiro inválido.";

// A signed 128-bit decimal text: an optional sign, then digits only, within range.
std::expected<db::Int128, std::string> read_money_text(const Json& value) {
  if (!value.is_string()) return std::unexpected(kInvalidFinanceTotal);
  const auto figure = parse_i128_text(value.get_ref<const std::string&>());
  if (!figure) return std::unexpected(kInvalidFinanceTotal);
  return *figure;
}

// A member of an answer object, null when missing.
Json member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? Json() : *found;
}

struct Request {
  std::string_view kind;
  std::string_view status;
  std::string_view direction = "";
  bool current = true;
  bool today_only = false;
};

// The current open and overdue balances of either direction (the requests "titles" with status
// open_balance or overdue and a direction, current) in one pass over the titles: each title's
// paid sum is read once rather than once per request. Each figure counts or sums the rows its
// request's status and direction select, over the same unfiltered current titles, and answers
// what that request's `total` and `summary.amount_cents` would.
std::expected<Json, std::string> open_title_figures(sqlite3* db, std::string_view today) {
  ReportRead request;
  request.kind = "titles";
  request.current = true;
  request.from = request.until = std::string(today);
  const auto definition = TRY(report_definition(request.kind));
  const auto query = TRY(validate_report_filters(request, definition, today));
  std::string sql = "SELECT ";
  for (const std::string_view direction : {"receivable", "payable"}) {
    for (const std::string_view status : {"open_balance", "overdue"}) {
      const auto selected = "r._direction='" + std::string(direction) + "' AND " +
                            status_test(status, "'" + std::string(status) + "'");
      const auto name = std::string(direction) + "_" + std::string(status);
      sql += "count(CASE WHEN " + selected + " THEN 1 END) AS " + name + "_count,velno_sum128(CASE WHEN " + selected +
             " THEN r._amount END) AS " + name + "_cents,";
    }
  }
  sql.back() = ' ';
  TRY(prepare_kept_sources(db, request.kind, false));
  auto rows = TRY(db::query_rows_json(db, sql + "FROM " + query.filtered_source, query.parameters(request)));
  if (rows.empty()) return std::unexpected(kSummaryUnavailable);
  return std::move(rows[0]);
}

// The period's settlements received and paid, which the cash report's summary for the period
// answers as income_cents and expense_cents: the days' sums added up. The report counts every
// payment and reversal entry of an account on a receivable (payable) title, the days every such
// entry of a title; entries and the accounts and titles they name are never deleted (triggers),
// an entry names its account and a settlement its title (NOT NULL, CHECK, foreign keys enforced
// on the application's connection; the report tests prove the guarantee), so both count the
// same entries. A total beyond 128 bits fails as the report's sum would.
std::expected<std::pair<db::Int128, db::Int128>, std::string> settlement_totals(const Json& daily) {
  db::Int128 income = 0, expense = 0;
  for (const auto& day : daily) {
    if (__builtin_add_overflow(income, TRY(read_money_text(member(day, "income_cents"))), &income) ||
        __builtin_add_overflow(expense, TRY(read_money_text(member(day, "expense_cents"))), &expense)) {
      return std::unexpected(db::db_error_message(db::other_error("Aggregate exceeds i128")));
    }
  }
  return std::pair{income, expense};
}

constexpr KeptPreparation kKeptPreparations[] = {
    prepare_first_issues,
    [](sqlite3* db) -> std::expected<void, std::string> {
      TRY(count_untracked_emissions(db));
      return {};
    },
    prepare_stock_balances,
    prepare_entry_sums,
    prepare_latest_approvals,
    [](sqlite3* db) -> std::expected<void, std::string> {
      TRY(count_undated_approvals(db));
      return {};
    },
};

}  // namespace

std::span<const KeptPreparation> dashboard_kept_preparations() { return kKeptPreparations; }

std::expected<Json, std::string> load_operations_dashboard(const DashboardRead& input, sqlite3* db) {
  TRY(parse_report_period(input.from, input.until));
  if (TRY(report_period_days(input.from, input.until)) > 366) return std::unexpected(kDashboardSpanTooLong);
  const auto today = local_today();
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));

  const auto run = [&](const Request& r) -> std::expected<Json, std::string> {
    ReportRead request;
    request.kind = r.kind;
    request.status = r.status;
    request.direction = r.direction;
    request.current = r.current;
    request.from = r.today_only ? today : input.from;
    request.until = r.today_only ? today : input.until;
    request.limit = 1;
    return report_summary(db, request, today, Reading::totals);
  };
  const auto orders = TRY(run({"orders", "active"}));
  const auto ready = TRY(run({"orders", "completed"}));
  const auto conversions = TRY(run({"conversions", "", "", false}));
  const auto late_orders = TRY(run({"orders", "overdue"}));
  const auto late_tasks = TRY(run({"tasks", "overdue"}));
  const auto blocked = TRY(run({"tasks", "blocked"}));
  const auto low = TRY(run({"stock", "low_stock"}));
  const auto purchases = TRY(run({"purchases", "pending_purchase"}));
  const auto titles = TRY(open_title_figures(db, today));
  const auto approved = TRY(run({"approved", "", "", false}));
  const auto titled = TRY(run({"titles", "", "receivable", false}));
  const auto agenda = TRY(run({"agenda", "active", "", false, true}));

  // Each active account's balance, the sum of its entries, is kept with the connection.
  TRY(prepare_entry_sums(db));
  const auto balance = TRY(db::query_rows_json(
      db, "SELECT velno_sum128(velno_account_balance(a.id)) AS balance FROM finance_accounts a WHERE a.archived_at IS "
          "NULL"));
  // The period's entries as one range of the index on (account_id, entry_date) per account id
  // found in that index (each the least id after the one before): every entry of the period, not
  // a scan of ten years of them. A settlement's title is not read: it exists (see
  // settlement_totals), and its direction is the entry's own sign, as the guard on every
  // settlement written holds it: signed_cents equals amount_cents on a receivable title and its
  // negation on a payable one, amount_cents never 0 (CHECK), so exactly one of the two holds.
  auto daily = TRY(db::query_rows_json(
      db,
      "WITH RECURSIVE accounts(id) AS (SELECT (SELECT min(account_id) FROM finance_entries) UNION ALL SELECT (SELECT "
      "min(account_id) FROM finance_entries WHERE account_id>accounts.id) FROM accounts WHERE accounts.id IS NOT "
      "NULL) SELECT e.entry_date,velno_sum128(CASE WHEN e.signed_cents=e.amount_cents THEN e.signed_cents ELSE 0 "
      "END) AS income_cents,velno_sum128(CASE WHEN e.signed_cents=-e.amount_cents THEN -e.signed_cents ELSE 0 END) "
      "AS expense_cents FROM accounts a CROSS JOIN finance_entries e ON e.account_id=a.id WHERE e.kind "
      "IN('payment','payment_reversal') AND e.entry_date>=?1 AND e.entry_date<=?2 GROUP BY e.entry_date ORDER BY "
      "e.entry_date",
      {input.from, input.until}));
  auto statuses = TRY(db::query_rows_json(
      db, "SELECT status,count(*) AS count FROM service_orders GROUP BY status ORDER BY status"));

  const auto [income, expense] = TRY(settlement_totals(daily));

  const auto summary_of = [&](const Json& answer, std::string_view key) { return member(member(answer, "summary"), key); };
  Json portfolio{{"orders", member(orders, "total")},
                 {"ready_orders", member(ready, "total")},
                 {"late_orders", member(late_orders, "total")},
                 {"late_tasks", member(late_tasks, "total")},
                 {"blocked_tasks", member(blocked, "total")},
                 {"low_products", member(low, "total")},
                 {"pending_purchases", member(purchases, "total")},
                 {"receivable_late", member(titles, "receivable_overdue_count")},
                 {"payable_late", member(titles, "payable_overdue_count")},
                 {"agenda_today", member(agenda, "total")}};
  Json money{{"balance_cents", member(balance.at(0), "balance")},
             {"receivable_cents", member(titles, "receivable_open_balance_cents")},
             {"payable_cents", member(titles, "payable_open_balance_cents")},
             {"receivable_late_cents", member(titles, "receivable_overdue_cents")},
             {"payable_late_cents", member(titles, "payable_overdue_cents")},
             {"income_cents", db::i128_to_string(income)},
             {"expense_cents", db::i128_to_string(expense)},
             {"net_cents", db::i128_to_string(income - expense)},
             {"approved_cents", summary_of(approved, "amount_cents")},
             {"approved_unknown", summary_of(approved, "unknown_amounts")},
             {"undated_approved", member(approved, "undated_approved")},
             {"titled_cents", summary_of(titled, "original_cents")},
             {"forecast_cents", summary_of(titled, "amount_cents")}};
  Json answer{{"from", input.from},
              {"until", input.until},
              {"today", today},
              {"generated_at", stored_instant_now()},
              {"portfolio", std::move(portfolio)},
              {"money", std::move(money)},
              {"conversion", member(conversions, "conversion")},
              {"daily", std::move(daily)},
              {"order_statuses", std::move(statuses)}};
  TRY(transaction.commit());
  return answer;
}

}  // namespace velno::reports
