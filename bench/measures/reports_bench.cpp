// Reports: one page of each report kind over a year, the operations dashboard (also its first
// read after a small write, against that write alone; the orders report and the dashboard also
// as the first read after opening the database), and a CSV of about 50,000 rows built
// (the save dialog excluded: the bench has none, so the export answers null right after
// building its text). Baselines: a bare page of the kind's main table made JSON by SQLite
// alone, and the same rows read bare for the CSV.
#include <string>

#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

struct Kind {
  const char* kind;
  const char* table;  // the kind's main table, for the baseline's page
};

constexpr Kind kKinds[] = {
    {"orders", "service_orders"},       {"tasks", "service_order_tasks"}, {"agenda", "appointments"},
    {"stock", "inventory_products"},    {"movements", "inventory_movements"}, {"purchases", "purchase_orders"},
    {"titles", "finance_titles"},       {"cash", "finance_entries"},      {"approved", "estimate_revisions"},
    {"conversions", "estimates"},
};

std::string page_baseline(const char* table) {
  return std::string("SELECT json_group_array(json_object('id',id)) FROM (SELECT id FROM ") + table +
         " ORDER BY rowid DESC LIMIT 50)";
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_the_reports) {
  // The workshop's last year, 366 days ending on its last day.
  const std::string until = bench.scalar("SELECT substr(max(created_at),1,10) FROM service_orders");
  const std::string from = bench.scalar("SELECT date(?1,'-365 days')", {until});
  const auto report_input = [&](const Kind& kind) {
    return std::string(R"({"input":{"kind":")") + kind.kind + R"(","from":")" + from + R"(","until":")" + until + R"("}})";
  };
  for (const auto& kind : kKinds) {
    bench.read(std::string("reports/load_report_") + kind.kind, Goal::within_ms(300), "load_report", report_input(kind),
               page_baseline(kind.table));
  }
  const std::string dashboard_input = R"({"input":{"from":")" + from + R"(","until":")" + until + R"("}})";
  constexpr auto kDashboardBaseline =
      "SELECT json_object('orders',(SELECT count(*) FROM service_orders WHERE status='open'))";
  bench.read("reports/load_operations_dashboard", Goal::within_ms(500), "load_operations_dashboard", dashboard_input,
             kDashboardBaseline);
  // The first reads after the database is opened, whose kept sums are all built then.
  bench.cold_read("reports/load_report_orders", Goal::within_ms(300), "load_report", report_input(kKinds[0]),
                  page_baseline(kKinds[0].table));
  bench.cold_read("reports/load_operations_dashboard", Goal::within_ms(1000), "load_operations_dashboard",
                  dashboard_input, kDashboardBaseline);

  // A write moves the connection's generation: the dashboard's next read brings every kept sum
  // up to date. The write is an adjustment of an account, a bare transaction on the
  // application's connection.
  const std::string employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  const std::string account = bench.scalar("SELECT id FROM finance_accounts WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  const auto adjustment = [&bench, employee, account] {
    const auto event = new_record_id();
    return bench.bare_transaction_on_application(
        {{"INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
          "SELECT ?1,?2,'{}',?3,'account_adjust','{}',id,name FROM employees WHERE id=?4",
          {event, new_record_id(), account, employee}},
         {"INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) "
          "VALUES(?1,?2,'adjustment',1,?3,'Conferência de caixa',?4)",
          {new_record_id(), account, local_today(), event}}});
  };
  bench.add({.name = "reports/load_operations_dashboard (after a write)",
             .goal = Goal::within_ms(500),
             .measured = [&bench, adjustment, dashboard_input](std::string& error) {
               return timed([&bench, write = adjustment(), &dashboard_input](std::string& failure) {
                 if (!write(failure)) return false;
                 const auto answer = bench.workshop().caller().call("load_operations_dashboard", dashboard_input);
                 if (!answer.resolved) failure = answer.text;
                 return answer.resolved;
               })(error);
             },
             .baseline = [adjustment](std::string& error) { return timed(adjustment())(error); }});

  // The newest movements, as many days back as stay under 50,000 rows.
  const std::string csv_from =
      bench.scalar("SELECT date(created_at,'+2 days') FROM inventory_movements ORDER BY created_at DESC LIMIT 1 OFFSET 49000");
  const std::string csv_until = bench.scalar("SELECT date(max(created_at)) FROM inventory_movements");
  const std::string csv_input = R"({"input":{"kind":"movements","from":")" + csv_from + R"(","until":")" + csv_until +
                                R"("}})";
  bench.add({.name = "reports/export_report_csv_movements",
             .goal = Goal::within_ms(2000),
             .measured = timed([&bench, csv_input](std::string& error) {
               const auto answer = bench.workshop().caller().call("export_report_csv", csv_input);
               if (!answer.resolved) error = answer.text;
               return answer.resolved;
             }),
             .baseline = timed([&bench, csv_from](std::string&) {
               return !bench.scalar("SELECT count(*),sum(length(m.notes)+length(p.name)) FROM inventory_movements m JOIN "
                                    "inventory_products p ON p.id=m.product_id WHERE m.created_at>=?1",
                                    {csv_from})
                           .empty();
             }),
             .runs = 3});
}

}  // namespace velno::bench
