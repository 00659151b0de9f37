// Finance on the ten-year workshop: the working set of the finance screen against one SQL pass
// producing the same lists and figures (warm, as the first read after opening the database, and
// after a write), the history of the busiest account and of a title, and
// the changes: an adjustment and a payment on the account with the longest ledger, and a payment
// on the quietest one, each against a bare transaction writing the same rows. The schema's balance guard (and the account rule behind every version increment)
// sums the account's whole ledger on each write; the baselines run them too, so the ratio is what
// the command adds and the values show what a long ledger costs.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The working set by SQLite alone, in one statement: every account with its balance, every
// title with its order link and what was paid on it, the newest 50 entries with their joins and
// the count, every transfer, and the six summary figures.
constexpr auto kWorkingSetJsonSql =
    "SELECT json_object("
    "'accounts', (SELECT json_group_array(json_object('id', a.id, 'name', a.name, 'kind', a.kind, 'version', "
    "a.version, 'archived_at', a.archived_at, 'balance_cents', (SELECT coalesce(sum(signed_cents), 0) FROM "
    "finance_entries WHERE account_id = a.id))) FROM (SELECT * FROM finance_accounts ORDER BY name COLLATE NOCASE) a),"
    "'titles', (SELECT json_group_array(json_object('id', t.id, 'number', t.number, 'direction', t.direction, "
    "'category', t.category, 'description', t.description, 'amount_cents', t.amount_cents, 'due_date', t.due_date, "
    "'party_name', t.party_name, 'source_kind', t.source_kind, 'source_snapshot', t.source_snapshot, 'version', "
    "t.version, 'cancelled_at', t.cancelled_at, 'order_id', l.order_id, 'commercial_snapshot', "
    "l.commercial_snapshot, 'paid_cents', t.paid)) FROM (SELECT t.*, (SELECT coalesce(sum(amount_cents), 0) FROM "
    "finance_entries WHERE title_id = t.id) AS paid FROM finance_titles t ORDER BY t.due_date, t.number) t "
    "LEFT JOIN finance_order_links l ON l.title_id = t.id),"
    "'entries', (SELECT json_group_array(json_object('id', e.id, 'kind', e.kind, 'signed_cents', e.signed_cents, "
    "'entry_date', e.entry_date, 'notes', e.notes, 'payment_method', d.method, 'employee_name', ev.employee_name, "
    "'account_name', a.name, 'title_description', t.description, 'reversed_cents', (SELECT coalesce(-sum("
    "amount_cents), 0) FROM finance_entries WHERE reverses_id = e.id AND kind = 'payment_reversal'))) FROM "
    "(SELECT * FROM finance_entries ORDER BY entry_date DESC, rowid DESC LIMIT 50) e JOIN finance_accounts a ON "
    "a.id = e.account_id JOIN finance_events ev ON ev.id = e.event_id LEFT JOIN finance_payment_details d ON "
    "d.entry_id = e.id LEFT JOIN finance_titles t ON t.id = e.title_id),"
    "'entries_total', (SELECT count(*) FROM finance_entries),"
    "'transfers', (SELECT json_group_array(json_object('id', t.id, 'amount_cents', t.amount_cents, 'from_name', "
    "a.name, 'to_name', b.name, 'reversed', EXISTS(SELECT 1 FROM finance_transfers WHERE reverses_id = t.id))) FROM "
    "(SELECT * FROM finance_transfers ORDER BY rowid DESC) t JOIN finance_accounts a ON a.id = t.from_account_id "
    "JOIN finance_accounts b ON b.id = t.to_account_id),"
    "'summary', (SELECT json_object('balance_cents', (SELECT coalesce(sum(e.signed_cents), 0) FROM finance_entries "
    "e JOIN finance_accounts a ON a.id = e.account_id WHERE a.archived_at IS NULL), 'income_cents', coalesce(sum("
    "CASE WHEN t.direction = 'receivable' THEN e.signed_cents END), 0), 'expense_cents', -coalesce(sum(CASE WHEN "
    "t.direction = 'payable' THEN e.signed_cents END), 0)) FROM finance_entries e JOIN finance_titles t ON t.id = "
    "e.title_id WHERE e.kind IN ('payment', 'payment_reversal')),"
    "'expected', (SELECT json_group_array(json_object('direction', direction, 'cents', open)) FROM (SELECT "
    "t.direction, sum(t.amount_cents - (SELECT coalesce(sum(amount_cents), 0) FROM finance_entries WHERE title_id "
    "= t.id)) AS open FROM finance_titles t WHERE t.cancelled_at IS NULL GROUP BY t.direction)))";

// One record's newest 50 events by SQLite alone: those it is the target of and those that
// wrote an entry on it.
constexpr auto kRecordHistoryJsonSql =
    "SELECT json_group_array(json_object('id', id, 'entity_id', entity_id, 'action', action, 'detail', detail, "
    "'employee_name', employee_name, 'created_at', created_at)) FROM (SELECT * FROM finance_events WHERE "
    "entity_id = ?1 OR id IN (SELECT event_id FROM finance_entries WHERE account_id = ?1 OR title_id = ?1) "
    "ORDER BY sequence DESC LIMIT 50)";

// The current second in the local zone as the page writes effective times.
std::string local_now() {
  return format_local_rfc3339(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// The event row as the command writes it, with texts of the same size as its command and detail.
std::pair<std::string, std::vector<std::string>> event_row(const std::string& event_id, const std::string& target,
                                                           const char* action, const std::string& employee,
                                                           std::size_t command_size, std::size_t detail_size) {
  return {"INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
          "VALUES(?1,?2,?3,?4,?5,?6,?7,(SELECT name FROM employees WHERE id=?7))",
          {event_id, new_record_id(), R"({"pad":")" + std::string(command_size, 'x') + R"("})", target, action,
           R"({"pad":")" + std::string(detail_size, 'x') + R"("})", employee}};
}

// One measured call: what it needs read first (versions), then only the call timed.
Sample timed_call(Bench& bench, std::function<std::string()> arguments) {
  return [&bench, arguments = std::move(arguments)](std::string& error) -> std::optional<double> {
    const std::string text = arguments();
    const auto start = std::chrono::steady_clock::now();
    const auto answer = bench.workshop().caller().call("change_finance", text);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!answer.resolved) {
      error = answer.text;
      return std::nullopt;
    }
    return ms;
  };
}

std::string envelope(const std::string& employee, const char* action, const std::string& entity,
                     const std::string& version, const std::string& payload) {
  return R"({"input":{"request_id":")" + new_record_id() + R"(","employee_id":")" + employee + R"(","action":")" +
         action + R"(","entity_id":")" + entity + R"(","expected_version":)" + version + R"(,"payload":)" + payload +
         "}}";
}

// A payment of one cent of `title` into `account`, measured and beside its bare transaction.
void add_payment(Bench& bench, const std::string& name, const std::string& employee, const std::string& account,
                 const std::string& title) {
  const auto version = [&bench](const char* table, const std::string& id) {
    return bench.scalar(std::string("SELECT version FROM ") + table + " WHERE id=?1", {id});
  };
  bench.add({.name = name,
             .goal = Goal::ratio_at_most(2),
             .measured = timed_call(bench,
                                    [=] {
                                      const auto at = local_now();
                                      return envelope(employee, "payment", title, version("finance_titles", title),
                                                      R"({"account_id":")" + account +
                                                          R"(","account_expected_version":)" +
                                                          version("finance_accounts", account) +
                                                          R"(,"amount_cents":1,"entry_date":")" + at.substr(0, 10) +
                                                          R"(","notes":"Parcela recebida","payment_method":"pix",)"
                                                          R"("occurred_at":")" + at + R"(","payment_reference":"PIX 123"})");
                                    }),
             .baseline = [=, &bench](std::string& error) -> std::optional<double> {
               const auto at = local_now();
               const auto entry = new_record_id(), event = new_record_id();
               auto work = bench.bare_transaction_on_application(
                   {{"INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,"
                     "event_id) VALUES(?1,?2,?3,'payment',1,1,?4,'Parcela recebida',?5)",
                     {entry, account, title, at.substr(0, 10), event}},
                    {"UPDATE finance_accounts SET version=version+1 WHERE id=?1", {account}},
                    {"UPDATE finance_titles SET version=version+1 WHERE id=?1", {title}},
                    {"INSERT INTO finance_payment_details(entry_id,occurred_at,method,reference) VALUES(?1,?2,'pix',"
                     "'PIX 123')",
                     {entry, at}},
                    event_row(event, title, "payment", employee, 445, 2115)});
               return timed(std::move(work))(error);
             }});
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_finance) {
  const auto employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  // The account with the longest ledger, and one with the shortest that is open.
  const auto busy = bench.scalar(
      "SELECT account_id FROM finance_entries GROUP BY account_id ORDER BY count(*) DESC LIMIT 1");
  const auto quiet = bench.scalar(
      "SELECT a.id FROM finance_accounts a WHERE a.archived_at IS NULL ORDER BY (SELECT count(*) FROM finance_entries "
      "e WHERE e.account_id=a.id) LIMIT 1");
  // A receivable with room for many one-cent payments.
  const auto title = bench.scalar(
      "SELECT t.id FROM finance_titles t WHERE t.direction='receivable' AND t.cancelled_at IS NULL AND "
      "t.amount_cents-(SELECT COALESCE(sum(amount_cents),0) FROM finance_entries WHERE title_id=t.id)>1000 "
      "ORDER BY t.number LIMIT 1");
  std::fprintf(stderr, "finance: busiest account %s entries, quietest %s entries\n",
               bench.scalar("SELECT count(*) FROM finance_entries WHERE account_id=?1", {busy}).c_str(),
               bench.scalar("SELECT count(*) FROM finance_entries WHERE account_id=?1", {quiet}).c_str());

  bench.read("finance/load_finance", Goal::ratio_at_most(2), "load_finance", R"({"input":{}})", kWorkingSetJsonSql);
  bench.cold_read("finance/load_finance", Goal::ratio_at_most(2), "load_finance", R"({"input":{}})", kWorkingSetJsonSql);
  // A write moves the connection's generation: the next read writes the working set again from
  // the kept sums and the entry added. The write is an adjustment of the quietest account, a bare
  // transaction on the application's connection, on both sides.
  const auto adjustment = [&bench, employee, quiet] {
    const auto event = new_record_id();
    return bench.bare_transaction_on_application(
        {{"INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) "
          "VALUES(?1,?2,'adjustment',1,?3,'Conferência de caixa',?4)",
          {new_record_id(), quiet, local_today(), event}},
         {"UPDATE finance_accounts SET version=version+1 WHERE id=?1", {quiet}},
         event_row(event, quiet, "account_adjust", employee, 280, 635)});
  };
  bench.add({.name = "finance/load_finance (after a write)",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench, adjustment](std::string& error) {
               if (!adjustment()(error)) return false;
               const auto answer = bench.workshop().caller().call("load_finance", R"({"input":{}})");
               if (!answer.resolved) error = answer.text;
               return answer.resolved;
             }),
             .baseline = timed([&bench, adjustment](std::string& error) {
               return adjustment()(error) && !bench.scalar(kWorkingSetJsonSql).empty();
             })});
  bench.read("finance/load_finance_history (busiest account)", Goal::within_ms(50), "load_finance_history",
             R"({"input":{"entity_id":")" + busy + R"(","offset":0}})", kRecordHistoryJsonSql, {busy});
  // A receivable paid in installments, from the middle of the ten years.
  const auto paid_title = bench.scalar(
      "SELECT t.id FROM finance_titles t WHERE t.direction='receivable' AND t.number>=(SELECT max(number)/2 FROM "
      "finance_titles) AND (SELECT count(*) FROM finance_entries WHERE title_id=t.id)>=3 ORDER BY t.number LIMIT 1");
  const std::string title_history = R"({"input":{"entity_id":")" + paid_title + R"(","offset":0}})";
  bench.read("finance/load_finance_history (title)", Goal::within_ms(50), "load_finance_history", title_history,
             kRecordHistoryJsonSql, {paid_title});
  // The first call after opening reads the whole log once, to keep each record's events.
  bench.cold_read("finance/load_finance_history (title)", Goal::report_only(), "load_finance_history", title_history,
                  kRecordHistoryJsonSql, {paid_title});
  // After a write the kept events gain the rows appended since. Both sides make the same write,
  // untimed, then time only the read.
  const auto read_after_write = [adjustment](std::function<bool(std::string&)> read) -> Sample {
    return [adjustment, read = std::move(read)](std::string& error) -> std::optional<double> {
      if (!adjustment()(error)) return std::nullopt;
      const auto start = std::chrono::steady_clock::now();
      if (!read(error)) return std::nullopt;
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
  };
  bench.add({.name = "finance/load_finance_history (title, after a write)",
             .goal = Goal::report_only(),
             .measured = read_after_write([&bench, title_history](std::string& error) {
               const auto answer = bench.workshop().caller().call("load_finance_history", title_history);
               if (!answer.resolved) error = answer.text;
               return answer.resolved;
             }),
             .baseline = read_after_write([&bench, paid_title](std::string&) {
               return !bench.scalar(kRecordHistoryJsonSql, {paid_title}).empty();
             })});

  bench.add({.name = "finance/account_adjust (busiest account)",
             .goal = Goal::ratio_at_most(2),
             .measured = timed_call(bench,
                                    [=, &bench] {
                                      return envelope(employee, "account_adjust", busy,
                                                      bench.scalar("SELECT version FROM finance_accounts WHERE id=?1",
                                                                   {busy}),
                                                      R"({"signed_cents":1,"entry_date":")" + local_today() +
                                                          R"(","notes":"Conferência de caixa"})");
                                    }),
             .baseline = [=, &bench](std::string& error) -> std::optional<double> {
               const auto event = new_record_id();
               auto work = bench.bare_transaction_on_application(
                   {{"INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) "
                     "VALUES(?1,?2,'adjustment',1,?3,'Conferência de caixa',?4)",
                     {new_record_id(), busy, local_today(), event}},
                    {"UPDATE finance_accounts SET version=version+1 WHERE id=?1", {busy}},
                    event_row(event, busy, "account_adjust", employee, 280, 635)});
               return timed(std::move(work))(error);
             }});
  add_payment(bench, "finance/payment (busiest account)", employee, busy, title);
  add_payment(bench, "finance/payment (quietest account)", employee, quiet, title);
}

}  // namespace velno::bench
