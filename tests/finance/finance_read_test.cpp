// The finance reads through the real dispatcher: their filters and refusals, and, on generated
// ledgers, the very answers of the straightforward queries they replace (kept here as the
// reference: one aggregate join per list, and an entry check per event for the history).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/local_time.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "../reports/kept_sums_support.hpp"
#include "finance/finance_world.hpp"
#include "finance/record_events.hpp"
#include "finance/order_finance_view.hpp"
#include "json/json_fields.hpp"

namespace velno::test {
namespace {

using nlohmann::json;
using db::Int128;

// ---- The reference: the working set and the history read the plain way. ----

constexpr auto kAccountsSql =
    "SELECT a.*,COALESCE(sum(e.signed_cents),0) AS balance_cents FROM finance_accounts a LEFT JOIN finance_entries e "
    "ON e.account_id=a.id GROUP BY a.id ORDER BY a.name COLLATE NOCASE";
// Each title is joined with its order link and the sum of the amount_cents of the entries that
// name it, returned as paid_cents. Reversal entries carry a negative amount_cents (the generator
// writes -amount), so a partial reversal lowers paid_cents. Titles come out by due date, then by
// number, which is the order TitlesOfADueDateFollowTheirNumbersNotTheirWriting expects.
constexpr auto kTitlesSql =
    "SELECT t.*,l.order_id,l.commercial_snapshot,COALESCE(sum(e.amount_cents),0) AS paid_cents FROM finance_titles t "
    "LEFT JOIN finance_order_links l ON l.title_id=t.id LEFT JOIN finance_entries e ON e.title_id=t.id GROUP BY t.id "
    "ORDER BY t.due_date,t.number";
// Gives the realized flows: payment and reversal entries tied to a title, each with that title's
// direction. An empty ?1 or ?2 drops that date bound, and a NULL ?3 drops the account filter, so
// one statement serves every Read.
constexpr auto kFlowsSql =
    "SELECT t.direction,e.signed_cents FROM finance_entries e JOIN finance_titles t ON t.id=e.title_id WHERE e.kind "
    "IN('payment','payment_reversal') AND (?1='' OR e.entry_date>=?1) AND (?2='' OR e.entry_date<=?2) AND (?3 IS "
    "NULL OR e.account_id=?3)";
// Counts the same entries the page lists, without paging. COALESCE turns a missing title's texts
// into '' because concatenating NULL in SQLite gives NULL, which would make LIKE drop every entry
// that has no title. Backslash is the escape character, so the pattern from db::like_pattern can
// match "%" and "_" literally.
constexpr auto kCountSql =
    "SELECT count(*) AS n FROM finance_entries e JOIN finance_accounts a ON a.id=e.account_id LEFT JOIN "
    "finance_titles t ON t.id=e.title_id WHERE (?1='' OR e.entry_date>=?1) AND (?2='' OR e.entry_date<=?2) AND (?3 "
    "IS NULL OR e.account_id=?3) AND velno_search(a.name||' '||COALESCE(t.description,'')||' '||"
    "COALESCE(t.category,'')||' '||COALESCE(t.party_name,'')||' '||e.notes) LIKE ?4 ESCAPE '\\'";
// Builds the entries page with joined names and details. reversed_cents negates the sum of the
// negative amount_cents on payment_reversal rows that point back at the entry, so a 3000 reversal
// shows as 3000. Rows are newest date first, with rowid breaking ties inside a day, and are paged
// by ?5 and ?6.
constexpr auto kEntriesSql =
    "SELECT e.*,d.method AS payment_method,d.occurred_at,d.reference AS payment_reference,ev.employee_name,a.name AS "
    "account_name,t.description AS title_description,t.party_name,t.direction,COALESCE((SELECT -sum(amount_cents) "
    "FROM finance_entries WHERE reverses_id=e.id AND kind='payment_reversal'),0) AS reversed_cents FROM "
    "finance_entries e JOIN finance_accounts a ON a.id=e.account_id JOIN finance_events ev ON ev.id=e.event_id LEFT "
    "JOIN finance_payment_details d ON d.entry_id=e.id LEFT JOIN finance_titles t ON t.id=e.title_id WHERE (?1='' "
    "OR e.entry_date>=?1) AND (?2='' OR e.entry_date<=?2) AND (?3 IS NULL OR e.account_id=?3) AND "
    "velno_search(a.name||' '||COALESCE(t.description,'')||' '||COALESCE(t.category,'')||' '||"
    "COALESCE(t.party_name,'')||' '||e.notes) LIKE ?4 ESCAPE '\\' ORDER BY e.entry_date DESC,e.rowid DESC LIMIT "
    "?5 OFFSET ?6";
// reversed is SQLite's 0 or 1 from EXISTS, set when another transfer names this one in
// reverses_id. The test that reads one transfer expects 0.
constexpr auto kTransfersSql =
    "SELECT t.*,a.name AS from_name,b.name AS to_name,EXISTS(SELECT 1 FROM finance_transfers WHERE "
    "reverses_id=t.id) AS reversed FROM finance_transfers t JOIN finance_accounts a ON a.id=t.from_account_id JOIN "
    "finance_accounts b ON b.id=t.to_account_id ORDER BY t.rowid DESC";
// Selects an event when it names the record directly, or when any of its entries touches the
// record as account, title or transfer. A NULL ?1 keeps every event. Pages hold 50 events, with
// the highest sequence first.
constexpr auto kHistorySql =
    "SELECT e.id,e.entity_id,e.action,e.detail,e.employee_name,e.created_at FROM finance_events e WHERE (?1 IS NULL "
    "OR e.entity_id=?1 OR EXISTS(SELECT 1 FROM finance_entries j WHERE j.event_id=e.id AND (j.account_id=?1 OR "
    "j.title_id=?1 OR j.transfer_id=?1))) ORDER BY e.sequence DESC LIMIT 50 OFFSET ?2";

// Holds the filters of one load_finance call. Empty dates and an absent account mean no bound, and
// a zero limit falls back to 50 (see reference_working_set).
struct Read {
  std::string from{}, until{};
  std::optional<std::string> account{};
  std::string query{};
  std::int64_t offset = 0, limit = 0;
};

// A failed query is reported as a non-fatal expectation and yields an empty array. The comparison
// that follows then fails visibly instead of the helper throwing.
json rows(sqlite3* db, const char* sql, std::initializer_list<db::SqlValue> values) {
  auto answer = db::query_rows_json(db, sql, values);
  EXPECT_TRUE(answer) << answer.error();
  return answer ? *answer : json::array();
}

// The working set without the today member, as the plain queries give it.
json reference_working_set(sqlite3* db, const Read& read) {
  // Turns the free-text query into the LIKE pattern bound to ?4 in both the count and the page.
  const std::string pattern = db::like_pattern(read.query);
  // Gives the optional account the view type the SqlValue list binds, so an absent account reaches
  // the `?3 IS NULL` tests.
  const std::optional<std::string_view> account = read.account;
  json accounts = rows(db, kAccountsSql, {});
  json titles = rows(db, kTitlesSql, {});
  // Every figure is summed in 128 bits and only turned into a decimal string at the end, the shape
  // the summary is compared in.
  Int128 income = 0, expense = 0, expected_in = 0, expected_out = 0, balance = 0;
  // Receivable flows add their signed cents. Payable flows subtract theirs, because a payable
  // payment is negative. Example from TheFiguresFollowTheRulesOfTheScreen: a payable payment of
  // -10000 and its reversal of +3000 leave expense at 10000 - 3000 = 7000.
  for (const auto& flow : rows(db, kFlowsSql, {read.from, read.until, account})) {
    if (flow["direction"] == "receivable") {
      income += flow["signed_cents"].get<std::int64_t>();
    } else {
      expense -= flow["signed_cents"].get<std::int64_t>();
    }
  }
  // Expected figures count only titles that are not cancelled and fall due inside the bounds, each
  // adding amount minus paid. Example: a receivable of 50000 with 20000 paid gives 30000; a
  // payable of 20000 paid 10000 and reversed 3000 gives 13000.
  for (const auto& title : titles) {
    if (!title["cancelled_at"].is_null()) continue;
    const std::string due = title["due_date"].is_string() ? title["due_date"].get<std::string>() : "";
    // Dates are compared as text. That works because YYYY-MM-DD strings sort in date order. A
    // missing due date reads as "", so any lower bound excludes it.
    if ((!read.from.empty() && due < read.from) || (!read.until.empty() && due > read.until)) continue;
    const std::int64_t open = velno::json::json_i64_field(title, "amount_cents") - velno::json::json_i64_field(title, "paid_cents");
    (title["direction"] == "receivable" ? expected_in : expected_out) += open;
  }
  // The balance sums only unarchived accounts. The account's field is converted by
  // i128_fields_to_json only after it has been read as an int64 for the sum.
  for (auto& a : accounts) {
    if (a["archived_at"].is_null()) balance += a["balance_cents"].get<std::int64_t>();
    db::i128_fields_to_json(a, {"balance_cents"});
  }
  // Mirrors the default page size: a zero limit reads 50 entries.
  const std::int64_t limit = read.limit == 0 ? 50 : read.limit;
  // sources is taken from the same library function the command uses rather than from a plain
  // query. Only the other members are checked independently.
  auto sources = finance::pending_finance_sources(db);
  EXPECT_TRUE(sources) << sources.error();
  // nlohmann::json equality compares content, so the order in which members are built here does
  // not matter against the command's answer.
  return json{{"accounts", accounts},
              {"titles", titles},
              {"entries", rows(db, kEntriesSql, {read.from, read.until, account, pattern, limit, read.offset})},
              {"entries_total", rows(db, kCountSql, {read.from, read.until, account, pattern})[0]["n"]},
              {"transfers", rows(db, kTransfersSql, {})},
              {"sources", sources ? *sources : json()},
              {"summary",
               {{"balance_cents", db::i128_to_string(balance)},
                {"income_cents", db::i128_to_string(income)},
                {"expense_cents", db::i128_to_string(expense)},
                {"net_cents", db::i128_to_string(income - expense)},
                {"expected_in_cents", db::i128_to_string(expected_in)},
                {"expected_out_cents", db::i128_to_string(expected_out)}}}};
}

// Always sends all six filters. The account goes as JSON null when absent and a zero limit is sent
// as is, so the command sees exactly the Read the reference used.
std::string read_input(const Read& read) {
  json input{{"from", read.from},     {"until", read.until},   {"account_id", read.account ? json(*read.account) : json()},
             {"query", read.query},   {"offset", read.offset}, {"limit", read.limit}};
  return json{{"input", input}}.dump();
}

// Wraps the two finance reads and a random-ledger builder, and computes the reference answers
// under the database lock on the same connection the dispatcher uses.
class FinanceReads : public FinanceWorld {
 protected:
  // Only an "ok:" answer is parsed, from after its three-character prefix. Anything else fails the
  // expectation and returns a null json, which then differs from any reference.
  json load(const Read& read) {
    const auto answer = call("load_finance", read_input(read));
    EXPECT_TRUE(answer.starts_with("ok:")) << answer;
    return answer.starts_with("ok:") ? json::parse(answer.substr(3)) : json();
  }
  // Passes the input text unparsed, so malformed shapes reach the bridge as written.
  std::string refusal(const std::string& input) { return call("load_finance", R"({"input":)" + input + "}"); }
  std::string history(const std::string& input) { return call("load_finance_history", R"({"input":)" + input + "}"); }
  // Always sends both members, entity_id as null when absent, because the history input requires
  // offset (see HistoryChecksTheIdentifierThenThePage).
  json history_rows(std::optional<std::string> id, std::int64_t offset) {
    const auto answer = history(json{{"entity_id", id ? json(*id) : json()}, {"offset", offset}}.dump());
    EXPECT_TRUE(answer.starts_with("ok:")) << answer;
    return answer.starts_with("ok:") ? json::parse(answer.substr(3)) : json();
  }

  // A random ledger written row by row, as the actions would leave it: accounts (one archived
  // at zero), manual titles (some cancelled), payments with and without details, partial and
  // full reversals, adjustments, transfers and their reversals, notes; dates over one year,
  // texts with accents, "%" and "_".
  struct Ledger {
    // Record ids per kind. GeneratedLedgersReadAsThePlainQueriesReadThem picks every third of them
    // as history targets.
    std::vector<std::string> accounts, titles, transfers, payments, events;
  };
  // Appends every statement to one script that runs in a single transaction at the end. The
  // mt19937 seed fixes the shape of the ledger, while the ids still come fresh from new_record_id.
  Ledger generate(unsigned seed) {
    std::mt19937 random(seed);
    // Returns 0..n-1 by modulo, so n must be positive. Every caller passes a positive bound.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Days stop at 28, so every generated 2024 date is a valid calendar date.
    const auto date = [&] {
      char text[32];
      std::snprintf(text, sizeof text, "2024-%02d-%02d", 1 + below(12), 1 + below(28));
      return std::string(text);
    };
    Ledger ledger;
    std::string sql = "BEGIN;";
    const auto quote = [](const std::string& text) { return "'" + text + "'"; };
    // Each event's detail carries its creation index. The id is returned so the entries written
    // for the same action can cite it as event_id.
    const auto event = [&](const std::string& entity, const std::string& action) {
      const auto id = new_record_id();
      sql += "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
             "VALUES('" + id + "','" + new_record_id() + "','{}','" + entity + "','" + action +
             "','{\"n\":" + std::to_string(ledger.events.size()) + "}','" + kEmployee + "','Ana Souza');";
      ledger.events.push_back(id);
      return id;
    };
    std::map<std::string, std::string> account_of_entry;
    // Optional columns are written as NULL when absent. An explicit id lets transfer entries take
    // the debit and credit ids already written on their transfer row.
    const auto entry = [&](const std::string& account, std::optional<std::string> title, const std::string& kind,
                           std::int64_t signed_cents, std::optional<std::int64_t> amount, const std::string& day,
                           const std::string& notes, std::optional<std::string> reverses,
                           std::optional<std::string> transfer, const std::string& event_id,
                           std::optional<std::string> id = std::nullopt) {
      const auto entry_id = id ? *id : new_record_id();
      const auto text = [&](const std::optional<std::string>& v) { return v ? quote(*v) : std::string("NULL"); };
      sql += "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,"
             "reverses_id,transfer_id,event_id) VALUES('" + entry_id + "','" + account + "'," + text(title) + ",'" +
             kind + "'," + std::to_string(signed_cents) + "," + (amount ? std::to_string(*amount) : "NULL") + ",'" +
             day + "'," + quote(notes) + "," + text(reverses) + "," + text(transfer) + ",'" + event_id + "');";
      return entry_id;
    };
    // The names hold an accent, "_" and "%" to exercise escaping. The seed suffix keeps the three
    // seeds' accounts, all written into one database, from sharing a name.
    const char* const names[] = {"Caixa Açaí", "banco_1", "Conta 100%", "Zeta Poupança"};
    for (const auto* name : names) {
      const auto id = new_record_id();
      sql += "INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES('" + id + "','" + name + " " +
             std::to_string(seed) + "','bank',1);";
      const auto e = event(id, "account_save");
      // Each of the four active accounts opens with 100000 to 199999 cents.
      entry(id, std::nullopt, "opening", 100000 + below(100000), std::nullopt, "2024-01-01", "Saldo inicial",
            std::nullopt, std::nullopt, e);
      ledger.accounts.push_back(id);
    }
    // The archived account nets +500 and -500 to zero before it is archived. It sits at index 4,
    // beyond below(4)'s reach, so no later step writes to it; a read filters on it explicitly.
    const auto archived = new_record_id();
    sql += "INSERT INTO finance_accounts(id,name,kind) VALUES('" + archived + "','Antiga " + std::to_string(seed) + "','cash');";
    const auto in = event(archived, "account_adjust");
    entry(archived, std::nullopt, "adjustment", 500, std::nullopt, "2024-02-02", "Ajuste de entrada", std::nullopt,
          std::nullopt, in);
    const auto out = event(archived, "account_adjust");
    entry(archived, std::nullopt, "adjustment", -500, std::nullopt, "2024-02-03", "Ajuste de saída", std::nullopt,
          std::nullopt, out);
    sql += "UPDATE finance_accounts SET archived_at='2024-02-04T00:00:00.000Z' WHERE id='" + archived + "';";
    event(archived, "account_archive");
    ledger.accounts.push_back(archived);

    // Tracks what has been paid so that payments never push a title past its amount and open
    // amounts stay non-negative.
    struct Owed {
      std::string id;
      bool receivable;
      std::int64_t amount, paid = 0;
    };
    std::vector<Owed> titles;
    const char* const descriptions[] = {"Revisão completa", "Peças_de freio", "Serviço 10% à vista", "Aluguel"};
    const char* const categories[] = {"Geral", "Serviços", "Peças", "Materiais"};
    // Title numbers are 100*seed + n, so the 24 titles of each seed never collide with another
    // seed's.
    for (int n = 1; n <= 24; ++n) {
      const auto id = new_record_id();
      const bool receivable = below(2) == 0;
      const std::int64_t amount = 1000 + below(50000);
      sql += "INSERT INTO finance_titles(id,number,direction,category,description,amount_cents,due_date,party_kind,"
             "party_name) VALUES('" + id + "'," + std::to_string(100 * seed + n) + ",'" + (receivable ? "receivable" : "payable") +
             "','" + categories[below(4)] + "','" + descriptions[below(4)] + "'," + std::to_string(amount) + ",'" +
             date() + "','other','Cliente " + std::to_string(n) + " João');";
      event(id, "title_create");
      titles.push_back({id, receivable, amount});
      ledger.titles.push_back(id);
    }
    // left is the part of a payment not yet reversed, which bounds any later reversal.
    struct Paid {
      std::string id, account, title;
      bool receivable;
      std::int64_t left;
      std::string day;
    };
    std::vector<Paid> payments;
    std::vector<std::pair<std::string, std::string>> transfer_pairs;
    struct Moved {
      std::string id, from, to, debit, credit;
      std::int64_t amount;
      std::string day;
    };
    std::vector<Moved> transfers;
    // Half of the 220 steps pay. The values 5 to 8 reverse a payment, adjust, transfer, or reverse
    // a transfer. A 5 with no payments or an 8 with no transfers falls through to the final branch
    // and writes a title note.
    for (int step = 0; step < 220; ++step) {
      const int what = below(10);
      const auto& account = ledger.accounts[static_cast<std::size_t>(below(4))];
      if (what < 5) {
        auto& title = titles[static_cast<std::size_t>(below(static_cast<int>(titles.size())))];
        // A fully paid title turns the step into a no-op.
        if (title.paid >= title.amount) continue;
        // Picks 1..remaining. Example: a 1000 title with 400 paid allows 1 to 600 more.
        const std::int64_t amount = 1 + below(static_cast<int>(title.amount - title.paid));
        title.paid += amount;
        const auto day = date();
        const auto e = event(title.id, "payment");
        // Signed cents are positive into the account for receivables and negative for payables,
        // while amount_cents stays positive: the signs kFlowsSql and kTitlesSql rely on.
        const auto id = entry(account, title.id, "payment", title.receivable ? amount : -amount, amount, day,
                              below(3) == 0 ? "Recebido 50% no balcão" : "Pagamento", std::nullopt, std::nullopt, e);
        // Three payments in four get a details row, with an empty or a fixed reference, so the
        // LEFT JOIN on details meets both cases.
        if (below(4) != 0) {
          sql += "INSERT INTO finance_payment_details(entry_id,occurred_at,method,reference) VALUES('" + id + "','" +
                 day + "T10:00:00-03:00','pix','" + (below(2) ? "" : "PIX_77") + "');";
        }
        payments.push_back({id, account, title.id, title.receivable, amount, day});
        ledger.payments.push_back(id);
      } else if (what == 5 && !payments.empty()) {
        auto& paid = payments[static_cast<std::size_t>(below(static_cast<int>(payments.size())))];
        if (paid.left == 0) continue;
        // Half the time the whole remainder is reversed, otherwise 1..left. The title's paid drops
        // by the same amount so its open figure stays exact.
        const std::int64_t amount = below(2) ? paid.left : 1 + below(static_cast<int>(paid.left));
        paid.left -= amount;
        for (auto& t : titles) {
          if (t.id == paid.title) t.paid -= amount;
        }
        const auto e = event(paid.id, "payment_reverse");
        // The reversal negates both signed and amount cents, keeps the payment's account and date,
        // and points reverses_id at the payment, which is the shape reversed_cents sums.
        entry(paid.account, paid.title, "payment_reversal", paid.receivable ? -amount : amount, -amount, paid.day,
              "Estorno parcial", paid.id, std::nullopt, e);
      } else if (what == 6) {
        const auto e = event(account, "account_adjust");
        entry(account, std::nullopt, "adjustment", below(2) ? 700 : -300, std::nullopt, date(), "Conferência de caixa",
              std::nullopt, std::nullopt, e);
      } else if (what == 7) {
        // The destination is drawn among the four active accounts, and a draw equal to the source
        // skips the step.
        const auto& to = ledger.accounts[static_cast<std::size_t>(below(4))];
        if (to == account) continue;
        const auto id = new_record_id(), debit = new_record_id(), credit = new_record_id();
        const std::int64_t amount = 100 + below(5000);
        const auto e = event(account, "transfer");
        // The transfer row names its debit and credit entry ids before those entries are written
        // with the same ids.
        sql += "INSERT INTO finance_transfers(id,from_account_id,to_account_id,amount_cents,debit_entry_id,"
               "credit_entry_id,event_id) VALUES('" + id + "','" + account + "','" + to + "'," +
               std::to_string(amount) + ",'" + debit + "','" + credit + "','" + e + "');";
        const auto day = date();
        entry(account, std::nullopt, "transfer", -amount, std::nullopt, day, "Sangria do caixa", std::nullopt, id, e,
              debit);
        entry(to, std::nullopt, "transfer", amount, std::nullopt, day, "Sangria do caixa", std::nullopt, id, e, credit);
        transfers.push_back({id, account, to, debit, credit, amount, day});
        ledger.transfers.push_back(id);
      } else if (what == 8 && !transfers.empty()) {
        // Reverses the most recently recorded transfer and pops it, so no transfer is reversed
        // twice. A reversal's own transfer is never pushed back, so it is never reversed either.
        const auto original = transfers.back();
        transfers.pop_back();
        const auto id = new_record_id(), debit = new_record_id(), credit = new_record_id();
        const auto e = event(original.id, "transfer_reverse");
        sql += "INSERT INTO finance_transfers(id,from_account_id,to_account_id,amount_cents,debit_entry_id,"
               "credit_entry_id,reverses_id,event_id) VALUES('" + id + "','" + original.to + "','" + original.from +
               "'," + std::to_string(original.amount) + ",'" + debit + "','" + credit + "','" + original.id + "','" +
               e + "');";
        // A reversal is never dated before what it undoes.
        const auto day = std::max(date(), original.day);
        // Money goes back from the original destination to the source. Each leg's reverses_id
        // names the opposite leg of the original.
        entry(original.to, std::nullopt, "transfer_reversal", -original.amount, std::nullopt, day, "Estorno do par",
              original.credit, id, e, debit);
        entry(original.from, std::nullopt, "transfer_reversal", original.amount, std::nullopt, day, "Estorno do par",
              original.debit, id, e, credit);
        ledger.transfers.push_back(id);
      } else {
        const auto& title = titles[static_cast<std::size_t>(below(static_cast<int>(titles.size())))];
        event(title.id, "title_note");
      }
    }
    // Titles whose payments net to zero, including those fully reversed, are cancelled one time in
    // four.
    for (const auto& title : titles) {
      if (title.paid == 0 && below(4) == 0) {
        sql += "UPDATE finance_titles SET cancelled_at='2024-06-01T00:00:00.000Z' WHERE id='" + title.id + "';";
        event(title.id, "title_cancel");
      }
    }
    exec(sql + "COMMIT");
    return ledger;
  }

  // Locks the database so the plain queries run on the same connection the dispatcher reads.
  json reference(const Read& read) {
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard);
    return reference_working_set(guard->connection(), read);
  }
  // An absent id binds as NULL, which kHistorySql takes as every event.
  json reference_history(std::optional<std::string> id, std::int64_t offset) {
    auto guard = db::lock_database(*database_);
    EXPECT_TRUE(guard);
    const std::optional<std::string_view> entity = id;
    return rows(guard->connection(), kHistorySql, {entity, offset});
  }
};

TEST_F(FinanceReads, GeneratedLedgersReadAsThePlainQueriesReadThem) {
  // All three seeds write into one database, so later seeds are compared over the earlier ledgers
  // as well.
  for (const unsigned seed : {1u, 2u, 3u}) {
    const auto ledger = generate(seed);
    add_approved_revision(static_cast<int>(seed), 1, "12345");
    const auto& busy = ledger.accounts[0];
    // Covers no filter, ranges, a single day, an account, the archived account, queries with
    // accents, "%" and "_", blanks and no match, and an offset far past the end. The command and
    // the reference share velno_search, so each query must match on both sides.
    const Read reads[] = {
        {},
        {.from = "2024-03-01", .until = "2024-09-30"},
        {.from = "2024-05-05", .until = "2024-05-05"},
        {.until = "2024-04-15"},
        {.account = busy},
        {.from = "2024-02-01", .account = ledger.accounts[1], .limit = 3},
        {.account = ledger.accounts[4]},
        {.query = "acai"},
        {.query = "  %  "},
        {.query = "_"},
        {.query = "JOÃO", .offset = 7, .limit = 5},
        {.query = "   ", .limit = 200},
        {.query = "nada assim"},
        {.offset = 40, .limit = 7},
        {.offset = 1'000'000},
    };
    for (const auto& read : reads) {
      auto answer = load(read);
      // today is the one member the reference lacks, so it is checked against the local date and
      // removed before the whole answer is compared.
      EXPECT_EQ(answer["today"], local_today());
      answer.erase("today");
      EXPECT_EQ(answer, reference(read)) << "seed " << seed << " " << read_input(read);
    }
    // Targets are all events, an id no event names, and every third id of each kind.
    std::vector<std::optional<std::string>> targets = {std::nullopt, new_record_id()};
    for (const auto* ids : {&ledger.accounts, &ledger.titles, &ledger.transfers, &ledger.payments}) {
      for (std::size_t n = 0; n < ids->size(); n += 3) targets.emplace_back((*ids)[n]);
    }
    for (const auto& target : targets) {
      // Offsets 0, 50 and 120 reach the first, second and third pages of 50.
      for (const std::int64_t offset : {0, 50, 120}) {
        EXPECT_EQ(history_rows(target, offset), reference_history(target, offset))
            << "seed " << seed << " " << target.value_or("all") << " offset " << offset;
      }
    }
  }
}

// A busy account (beyond two thousand entries) is read walking the ledger from its end. Its pages
// are the plain query's, whether the ledger's rows follow the log's order (as every write leaves
// them) or were written against it (then the read falls back to the plain set).
TEST_F(FinanceReads, ABusyAccountsHistoryPagesAreThePlainOnes) {
  // Sets up a busy account, a second account, and an id used only as an event's named entity.
  const auto busy = new_record_id(), other = new_record_id(), title = new_record_id();
  exec("INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES('" + busy + "','Maquininha','bank',1),('" +
       other + "','Caixa','cash',1)");
  // 3,500 events: every seventh names the busy account and writes nothing, every fifth writes on
  // the other account, every eleventh names an unrelated record; the rest (2,400) adjust the busy
  // account.
  const auto write = [&](int from, int to, const std::string& order) {
    // Events i=from..to name the busy account when i%7==0, the unrelated id when i%11==0, and the
    // other account otherwise. Entries exist only for i%7!=0, on the other account when i%5==0.
    // The ORDER BY decides whether entry rowids rise or fall with event sequence.
    exec("BEGIN;WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i+1 FROM n WHERE i<" +
         std::to_string(to) +
         ") INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
         "SELECT printf('00000000-0000-4000-8000-%012d',i),printf('00000000-0000-4000-9000-%012d',i),'{}',CASE "
         "WHEN i%7=0 THEN '" + busy + "' WHEN i%11=0 THEN '" + title + "' ELSE '" + other + "' END,'account_adjust',"
         "'{}','" + kEmployee + "','Ana Souza' FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i+1 FROM n WHERE i<" +
         std::to_string(to) +
         ") INSERT INTO finance_entries(id,account_id,kind,signed_cents,entry_date,notes,event_id) SELECT "
         "printf('00000000-0000-4000-a000-%012d',i),CASE WHEN i%5=0 THEN '" + other + "' ELSE '" + busy + "' END,"
         "'adjustment',100,'2024-05-05','Taxa do cartão',printf('00000000-0000-4000-8000-%012d',i) FROM n WHERE "
         "i%7<>0 ORDER BY " + order + ";COMMIT");
  };
  // Over 1..3500 the busy history holds 500 named events plus 2400 adjustments, 2900 in all.
  write(1, 3500, "i");
  const auto compare = [&](const char* what) {
    // Against the 2900 events of the first load, offset 2880 returns the last 20 and 3000 returns
    // none, so the end of the walk is checked as well.
    for (const std::int64_t offset : {0, 50, 1234, 2150, 2880, 3000}) {
      for (const auto& record : {busy, other}) {
        EXPECT_EQ(history_rows(record, offset), reference_history(record, offset))
            << what << " " << (record == busy ? "busy" : "other") << " offset " << offset;
      }
    }
  };
  compare("in the log's order");
  // Then 100 events whose entries are written newest first, the ledger's end running back.
  write(3501, 3600, "i DESC");
  compare("against the log's order");
}

// The events naming each record are kept with the connection. Pages of a title, an account, a
// payment and an unknown record stay the plain query's after each kind of write: one made here,
// one read inside its writing transaction and rolled back (its sequences then taken by other
// records' events), another connection's commit, and another connection's removal of events
// (the log then not only grown).
TEST_F(FinanceReads, KeptRecordEventsAnswerAsThePlainQueryAfterEveryKindOfWrite) {
  // Builds an account, a receivable title and one payment to it, whose entry id becomes a history
  // target of its own.
  const auto account = open_account("Banco", 100000);
  const auto title = create_title("receivable", 50000);
  ASSERT_EQ(applied(pay(title, account, 1000)), title);
  const auto payment = scalar("SELECT id FROM finance_entries WHERE title_id='" + title + "'");
  const auto unknown = new_record_id();
  int written = 0;
  // `count` events: every third names the account, every seventh an unrelated record, the rest
  // the title.
  const auto events_sql = [&](int count) {
    const auto from = std::to_string(written + 1), to = std::to_string(written + count);
    written += count;
    return "WITH RECURSIVE n(i) AS (SELECT " + from + " UNION ALL SELECT i+1 FROM n WHERE i<" + to +
           ") INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
           "SELECT printf('00000000-0000-4000-8000-%012d',i),printf('00000000-0000-4000-9000-%012d',i),'{}',CASE "
           "WHEN i%3=0 THEN '" + account + "' WHEN i%7=0 THEN '" + new_record_id() + "' ELSE '" + title +
           "' END,'title_note','{}','" + kEmployee + "','Ana Souza' FROM n;";
  };
  const auto compare = [&](const std::string& when) {
    for (const auto& record : {title, account, payment, unknown}) {
      for (const std::int64_t offset : {0, 1, 40, 70, 200}) {
        EXPECT_EQ(history_rows(record, offset), reference_history(record, offset))
            << when << " " << record << " offset " << offset;
      }
    }
  };
  // 90 events go in before the first read.
  exec(events_sql(90));
  compare("first read");
  exec(events_sql(20));
  // A payment through the command follows, adding the connection's own writes to the 20 inserted
  // events.
  ASSERT_EQ(applied(pay(title, account, 500)), title);
  compare("after this connection's writes");
  {
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    sqlite3* db = guard->connection();
    // Inserts 30 events without committing on the locked connection. The kept index is then read
    // inside that open transaction.
    ASSERT_EQ(sqlite3_exec(db, ("BEGIN IMMEDIATE;" + events_sql(30)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    const auto seen = finance::events_by_record(db);
    ASSERT_TRUE(seen);
    finance::NamingEvents named(*seen, title);
    json sequences = json::array();
    while (const auto sequence = named.next()) sequences.push_back(*sequence);
    const auto plain = rows(db, "SELECT sequence FROM finance_events WHERE entity_id=?1 ORDER BY sequence DESC",
                            {std::string_view(title)});
    json expected = json::array();
    for (const auto& row : plain) expected.push_back(row["sequence"]);
    EXPECT_EQ(sequences, expected) << "inside the writing transaction";
    // The 30 inserted events disappear, but written has already moved past their ids.
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  compare("after the rollback");
  written += 1000;  // other ids, on the sequences the rolled-back events had
  exec(events_sql(30));
  compare("after the rolled-back sequences were taken again");
  // The write comes from another connection to the same file, so the kept events must notice a
  // change they did not make.
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3", "BEGIN;" + events_sql(25) + "COMMIT");
  compare("after another connection's commit");
  // Removes only generated events that name the title and have an even sequence, so the title's
  // events from pay survive and the log shrinks rather than grows.
  exec_on_another_connection(folder_.path() / "vezivud.sqlite3",
                             "DROP TRIGGER finance_event_delete;DELETE FROM finance_events WHERE entity_id='" +
                                 title + "' AND id LIKE '00000000-%' AND sequence%2=0");
  compare("after another connection removed events");
}

// Titles of one due date follow their numbers, whatever order they were written in.
TEST_F(FinanceReads, TitlesOfADueDateFollowTheirNumbersNotTheirWriting) {
  // Expected order: due 04-30 gives 5, 12; due 05-01 gives 3, 7, 9; due 05-02 gives 1. Numbers
  // sort inside a due date, whatever the insertion order.
  std::string sql;
  for (const auto& [number, due] : std::initializer_list<std::pair<int, const char*>>{
           {9, "2024-05-01"}, {3, "2024-05-01"}, {12, "2024-04-30"}, {7, "2024-05-01"}, {1, "2024-05-02"},
           {5, "2024-04-30"}}) {
    sql += "INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,party_kind,party_name) "
           "VALUES('" + new_record_id() + "'," + std::to_string(number) + ",'payable','Aluguel',1000,'" + due +
           "','other','Imobiliária Sol');";
  }
  exec(sql);
  auto answer = load({});
  answer.erase("today");
  EXPECT_EQ(answer, reference({}));
  std::vector<std::int64_t> numbers;
  for (const auto& title : answer["titles"]) numbers.push_back(title["number"]);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{5, 12, 3, 7, 9, 1}));
}

// Sums of nothing read "0", and entries_total is the number 0 rather than a string.
TEST_F(FinanceReads, AnEmptyDatabaseAnswersEmptyListsZeroFiguresAndToday) {
  const auto answer = load({});
  EXPECT_EQ(answer, (json{{"accounts", json::array()},
                          {"entries", json::array()},
                          {"entries_total", 0},
                          {"sources", json::array()},
                          {"summary",
                           {{"balance_cents", "0"},
                            {"expected_in_cents", "0"},
                            {"expected_out_cents", "0"},
                            {"expense_cents", "0"},
                            {"income_cents", "0"},
                            {"net_cents", "0"}}},
                          {"titles", json::array()},
                          {"today", local_today()},
                          {"transfers", json::array()}}));
  EXPECT_EQ(history_rows(std::nullopt, 0), json::array());
}

TEST_F(FinanceReads, FiltersAreCheckedBeforeAnythingIsRead) {
  std::string two_hundred_accents;
  for (int n = 0; n < 200; ++n) two_hundred_accents += "ã";
  // Each bound is accepted at its edge and refused one past it. The last two cases fix which
  // refusal wins when several filters are bad.
  const std::pair<std::string, std::string> cases[] = {
      {R"({})", "ok"},
      {R"({"account_id":null})", "ok"},
      {R"({"limit":200,"offset":1000000})", "ok"},
      {R"({"from":"2024-05-05","until":"2024-05-05"})", "ok"},
      {R"({"query":")" + two_hundred_accents + R"("})", "ok"},
      {R"({"limit":201})", "err:Filtros financeiros inválidos."},
      {R"({"offset":1000001})", "err:Filtros financeiros inválidos."},
      {R"({"query":")" + two_hundred_accents + R"(ã"})", "err:Filtros financeiros inválidos."},
      {R"({"from":"2024-05-06","until":"2024-05-05"})", "err:Filtros financeiros inválidos."},
      {R"({"from":"2024-02-30"})", "err:Data financeira inválida."},
      {R"({"until":"05/05/2024"})", "err:Data financeira inválida."},
      {R"({"account_id":"conta-1"})", "err:Identificador inválido."},
      // Dates before the identifier, the identifier before the bounds.
      {R"({"from":"x","account_id":"y","limit":999})", "err:Data financeira inválida."},
      {R"({"account_id":"y","limit":999})", "err:Identificador inválido."},
  };
  for (const auto& [input, expected] : cases) {
    const auto answer = refusal(input);
    if (expected == "ok") {
      EXPECT_TRUE(answer.starts_with("ok:")) << input << " → " << answer;
    } else {
      EXPECT_EQ(answer, expected) << input;
    }
  }
  // Shapes the bridge refuses before the body: a null query, a negative or fractional offset.
  for (const auto* input : {R"({"query":null})", R"({"offset":-1})", R"({"offset":1.0})", R"({"extra":1})"}) {
    // The second check shows these refusals come from the bridge's decoding, not from the filter
    // check of the read itself.
    EXPECT_TRUE(refusal(input).starts_with("err:")) << input;
    EXPECT_NE(refusal(input), "err:Filtros financeiros inválidos.") << input;
  }
}

TEST_F(FinanceReads, HistoryChecksTheIdentifierThenThePage) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"offset":0})", "ok:[]"},
      {R"({"entity_id":null,"offset":1000000})", "ok:[]"},
      {R"({"entity_id":"0c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5","offset":0})", "ok:[]"},
      {R"({"offset":1000001})", "err:Página inválida."},
      {R"({"entity_id":"x","offset":1000001})", "err:Identificador inválido."},
  };
  // Valid pages over nothing answer an empty array. With a bad identifier and a bad page together,
  // the identifier's refusal is returned.
  for (const auto& [input, expected] : cases) EXPECT_EQ(history(input), expected) << input;
  EXPECT_TRUE(history(R"({"entity_id":null})").starts_with("err:")) << "offset is required";
}

// Bank pays 10000 of a 20000 payable, Cofre receives 20000 of a 50000 receivable, then 3000 of the
// payable payment is reversed.
TEST_F(FinanceReads, TheFiguresFollowTheRulesOfTheScreen) {
  const auto bank = open_account("Banco", 100000);
  const auto other = open_account("Cofre", 0);
  const auto payable = create_title("payable", 20000);
  const auto receivable = create_title("receivable", 50000);
  ASSERT_EQ(applied(pay(payable, bank, 10000)), payable);
  ASSERT_EQ(applied(pay(receivable, other, 20000)), receivable);
  const auto payment = scalar("SELECT id FROM finance_entries WHERE title_id='" + payable + "'");
  const auto now = local_now();
  // The reversal carries the current versions of the bank account and of the payable title, read
  // just before the call.
  ASSERT_EQ(applied(change("payment_reverse", payment, std::nullopt,
                           R"({"account_expected_version":)" + std::to_string(version("finance_accounts", bank)) +
                               R"(,"title_expected_version":)" + std::to_string(version("finance_titles", payable)) +
                               R"(,"amount_cents":3000,"entry_date":")" + now.substr(0, 10) +
                               R"(","notes":"Devolução","payment_method":"pix","occurred_at":")" + now + "\"}")),
            payment);
  const auto answer = load({});
  EXPECT_EQ(answer["summary"]["expense_cents"], "7000");
  EXPECT_EQ(answer["summary"]["income_cents"], "20000");
  EXPECT_EQ(answer["summary"]["net_cents"], "13000");
  EXPECT_EQ(answer["summary"]["expected_in_cents"], "30000");
  EXPECT_EQ(answer["summary"]["expected_out_cents"], "13000");
  // The account filter narrows the realized flows, never the balances nor the expected figures.
  const auto filtered = load({.account = other});
  EXPECT_EQ(filtered["summary"]["expense_cents"], "0");
  EXPECT_EQ(filtered["summary"]["income_cents"], "20000");
  EXPECT_EQ(filtered["summary"]["expected_out_cents"], "13000");
  EXPECT_EQ(filtered["summary"]["balance_cents"], answer["summary"]["balance_cents"]);
  // Both accounts are still listed, since the account filter narrows only flows and entries.
  EXPECT_EQ(filtered["accounts"].size(), 2u);
  EXPECT_EQ(filtered["entries_total"], 1);  // its payment; the opening is the bank's
  // The payment is in the history of its title and of its account; the reversal in the payment's.
  const auto event = scalar("SELECT event_id FROM finance_entries WHERE id='" + payment + "'");
  // The payment event reaches the title and the account through its entry's title_id and
  // account_id.
  for (const auto& record : {payable, bank}) {
    const auto page = history_rows(record, 0);
    EXPECT_TRUE(std::ranges::any_of(page, [&](const json& e) { return e["id"] == event; })) << record;
  }
  // The payment's own event names the title, not the payment, so only the reversal event names it.
  EXPECT_EQ(history_rows(payment, 0).size(), 1u);
  // Due outside the period, the open amounts count nowhere.
  EXPECT_EQ(load({.from = "2031-01-01"})["summary"]["expected_in_cents"], "0");
}

TEST_F(FinanceReads, ATransferIsInTheHistoryOfBothAccountsAndOfItself) {
  const auto from = open_account("Caixa", 10000);
  const auto to = open_account("Banco", 0);
  const auto transfer = applied(change("transfer", from, version("finance_accounts", from),
                                       R"({"to_account_id":")" + to +
                                           R"(","to_expected_version":)" + std::to_string(version("finance_accounts", to)) +
                                           R"(,"amount_cents":2500,"entry_date":")" + today() + R"(","notes":"Sangria"})"));
  // Takes the highest-sequence event, which is the transfer's.
  const auto event = scalar("SELECT id FROM finance_events ORDER BY sequence DESC LIMIT 1");
  const auto moved = scalar("SELECT id FROM finance_transfers");
  // The transfer's event reaches both accounts through its two entries' account_id and the
  // transfer through transfer_id, and it is the newest event in each history.
  for (const auto& record : {from, to, moved}) {
    const auto page = history_rows(record, 0);
    ASSERT_FALSE(page.empty()) << record;
    EXPECT_EQ(page[0]["id"], event) << record;
  }
  EXPECT_FALSE(transfer.empty());
  const auto answer = load({});
  ASSERT_EQ(answer["transfers"].size(), 1u);
  EXPECT_EQ(answer["transfers"][0]["from_name"], "Caixa");
  // No transfer names this one in reverses_id, so the EXISTS flag reads 0.
  EXPECT_EQ(answer["transfers"][0]["reversed"], 0);
}

}  // namespace
}  // namespace velno::test
