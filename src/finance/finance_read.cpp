// The finance reads (see finance_read.hpp). The working set sums the whole ledger for balances,
// settled amounts and realized flows, kept with the connection (ledger_sums.hpp); a period or an
// account takes one pass over the entries in table order, where a join per account and per
// title would visit every entry through an index twice more.
#include "finance/finance_read.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "common/text.hpp"
#include "db/kept_answer.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"
#include "finance/ledger_sums.hpp"
#include "finance/order_finance_view.hpp"
#include "inventory/json_rows.hpp"
#include "json/json_text.hpp"
#include "platform/large_buffer.hpp"

namespace velno::finance {
namespace {

using db::Int128;
using inventory::JsonRowWriter;

constexpr std::uint64_t kLargestOffset = 1'000'000;
constexpr std::uint64_t kLargestPage = 200;
constexpr std::int64_t kDefaultPage = 50;

// The filters as the queries bind them: ?1 from, ?2 until, ?3 account (NULL for all).
constexpr std::string_view kEntryFilter =
    "(?1='' OR e.entry_date>=?1) AND (?2='' OR e.entry_date<=?2) AND (?3 IS NULL OR e.account_id=?3)";
constexpr std::string_view kEntrySearch =
    " AND velno_search(a.name||' '||COALESCE(t.description,'')||' '||COALESCE(t.category,'')||' '||"
    "COALESCE(t.party_name,'')||' '||e.notes) LIKE ?4 ESCAPE '\\'";

std::string sql(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const auto part : parts) text += part;
  return text;
}

std::expected<void, std::string> check_filters(const FinanceRead& read) {
  if (!read.from.empty() && !parse_civil_date(read.from)) return std::unexpected(kInvalidFinanceDate);
  if (!read.until.empty() && !parse_civil_date(read.until)) return std::unexpected(kInvalidFinanceDate);
  if (read.account_id) TRY(parse_record_id(*read.account_id));
  if (count_scalar_values(read.query) > 200 || read.offset > kLargestOffset || read.limit > kLargestPage ||
      (!read.from.empty() && !read.until.empty() && read.from > read.until)) {
    return std::unexpected(kInvalidFinanceFilters);
  }
  return {};
}

// A 128-bit figure as the JSON the page reads: a number within ±(2^53 − 1), a decimal string beyond.
std::string i128_json_text(Int128 value) { return db::i128_to_json(value).dump(); }

void append_member(std::string& out, std::string_view name) {
  if (out.back() != '{') out += ',';
  json::append_json_string(out, name);
  out += ':';
}

struct Summary {
  Int128 balance = 0, income = 0, expense = 0, expected_in = 0, expected_out = 0;
};

// The accounts as the entries' list meets them: every account's id, and how many entries the
// whole ledger holds on them.
struct AccountsRead {
  std::vector<std::string> ids;
  std::int64_t entries = 0;
};

std::expected<AccountsRead, db::DbError> append_accounts(std::string& out, sqlite3* db, const LedgerSums& sums,
                                                         Summary& summary) {
  auto accounts = TRY(db::Statement::prepare(db, "SELECT a.* FROM finance_accounts a ORDER BY a.name COLLATE NOCASE"));
  const JsonRowWriter writer(accounts.handle(), {"balance_cents"});
  const int id = 0;
  int archived_at = -1;
  for (int column = 0; column < sqlite3_column_count(accounts.handle()); ++column) {
    if (std::string_view(sqlite3_column_name(accounts.handle(), column)) == "archived_at") archived_at = column;
  }
  AccountsRead read;
  out += '[';
  bool first = true;
  while (TRY(accounts.step())) {
    const auto account = sums.account(accounts.text_view(id));
    read.ids.emplace_back(accounts.text_view(id));
    read.entries += account.entries;
    if (accounts.is_null(archived_at)) summary.balance += account.balance;
    if (!first) out += ',';
    first = false;
    const std::string balance_text = i128_json_text(account.balance);
    const std::string_view extra[] = {balance_text};
    TRY(writer.append(out, extra));
  }
  out += ']';
  return read;
}

// The titles with their order link and settled amount, each written as its row comes in table
// order and put in due order afterwards: a sort of the rows' keys in memory instead of SQLite
// sorting the whole rows (tens of megabytes, spilled to temporary files). On the way, what each
// direction still expects in the period and what it realized.
struct WrittenTitles {
  struct Row {
    std::string due_date;
    std::int64_t number = 0;
    std::size_t begin = 0, end = 0;  // in `text`
  };
  std::string text;
  std::vector<Row> rows;

  // The rows as the list's JSON text, by due date then number (the order of SQLite's BINARY
  // collation, then the unique number).
  void append_in_due_order(std::string& out) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return std::tie(a.due_date, a.number) < std::tie(b.due_date, b.number);
    });
    out += '[';
    for (std::size_t index = 0; index < rows.size(); ++index) {
      if (index > 0) out += ',';
      out.append(text, rows[index].begin, rows[index].end - rows[index].begin);
    }
    out += ']';
  }
  std::size_t list_size() const { return text.size() + rows.size() + 2; }
};

std::expected<void, db::DbError> write_titles(WrittenTitles& titles, sqlite3* db, const FinanceRead& read,
                                              const LedgerSums& sums, Summary& summary) {
  auto statement = TRY(db::Statement::prepare(
      db,
      "SELECT t.*,l.order_id,l.commercial_snapshot FROM finance_titles t LEFT JOIN finance_order_links l ON "
      "l.title_id=t.id"));
  const JsonRowWriter writer(statement.handle(), {"paid_cents"});
  // finance_titles' own columns come first: id, number, direction, ... as the table declares them.
  std::unordered_map<std::string_view, int> column;
  for (int index = 0; index < sqlite3_column_count(statement.handle()); ++index) {
    column.try_emplace(sqlite3_column_name(statement.handle(), index), index);
  }
  const int id = column.at("id"), number = column.at("number"), direction = column.at("direction"),
            amount = column.at("amount_cents"), due = column.at("due_date"), cancelled = column.at("cancelled_at");
  while (TRY(statement.step())) {
    const auto [paid, flow] = sums.title(statement.text_view(id));
    const bool receivable = statement.text_view(direction) == "receivable";
    if (receivable) {
      summary.income += flow;
    } else {
      summary.expense -= flow;
    }
    const auto due_date =
        sqlite3_column_type(statement.handle(), due) == SQLITE_TEXT ? statement.text_view(due) : "";
    if (statement.is_null(cancelled) && !(!read.from.empty() && due_date < read.from) &&
        !(!read.until.empty() && due_date > read.until)) {
      const auto open = static_cast<std::int64_t>(statement.integer(amount) - static_cast<std::int64_t>(paid));
      (receivable ? summary.expected_in : summary.expected_out) += open;
    }
    WrittenTitles::Row row{.due_date = std::string(due_date), .number = statement.integer(number),
                           .begin = titles.text.size()};
    const std::string paid_text = db::i128_to_string(paid);
    const std::string_view extra[] = {paid_text};
    TRY(writer.append(titles.text, extra));
    row.end = titles.text.size();
    titles.rows.push_back(std::move(row));
  }
  return {};
}

// The keys of a page of entries without a search text, newest first, as a JSON array: each
// account's newest through its index on (account, date), merged here, where one statement would
// sort every entry of the ledger.
std::expected<std::string, db::DbError> newest_entry_keys(sqlite3* db, const FinanceRead& read,
                                                          const AccountsRead& accounts, std::int64_t limit,
                                                          std::int64_t offset) {
  auto newest = TRY(db::Statement::prepare(
      db,
      "SELECT rowid,entry_date FROM finance_entries WHERE account_id=?1 AND (?2='' OR entry_date>=?2) AND (?3='' OR "
      "entry_date<=?3) ORDER BY entry_date DESC,rowid DESC LIMIT ?4"));
  struct Key {
    std::string date;
    std::int64_t rowid = 0;
  };
  std::vector<Key> found;
  for (const auto& account : accounts.ids) {
    if (read.account_id && *read.account_id != account) continue;
    newest.reset();
    const db::SqlValue values[] = {account, read.from, read.until, offset + limit};
    TRY(newest.bind_all(values));
    while (TRY(newest.step())) found.push_back({newest.text(1), newest.integer(0)});
  }
  std::sort(found.begin(), found.end(),
            [](const Key& a, const Key& b) { return std::tie(b.date, b.rowid) < std::tie(a.date, a.rowid); });
  std::string keys = "[";
  for (auto index = static_cast<std::size_t>(offset);
       index < found.size() && index < static_cast<std::size_t>(offset + limit); ++index) {
    if (keys.size() > 1) keys += ',';
    json::append_json_integer(keys, found[index].rowid);
  }
  keys += ']';
  return keys;
}

// The entries that match: counted, then one page picked by its keys and read with its joins.
// Without a search text every entry matches the text, so neither the titles nor the folding
// function are needed to count or to pick; without any filter the count is the ledger's, kept.
std::expected<void, db::DbError> append_entries(std::string& out, sqlite3* db, const FinanceRead& read,
                                                const AccountsRead& accounts) {
  const std::string pattern = db::like_pattern(read.query);
  const bool searching = pattern != "%%";
  const std::string_view matching =
      "FROM finance_entries e JOIN finance_accounts a ON a.id=e.account_id LEFT JOIN finance_titles t ON "
      "t.id=e.title_id WHERE ";
  const std::optional<std::string_view> account = read.account_id;
  const std::int64_t limit = read.limit == 0 ? kDefaultPage : static_cast<std::int64_t>(read.limit);
  const auto offset = static_cast<std::int64_t>(read.offset);

  std::int64_t total = accounts.entries;
  std::string keys;
  if (!searching) {
    if (!read.from.empty() || !read.until.empty() || read.account_id) {
      auto count = TRY(db::Statement::prepare(
          db, sql({"SELECT count(*) FROM finance_entries e JOIN finance_accounts a ON a.id=e.account_id WHERE ",
                   kEntryFilter}),
          {read.from, read.until, account}));
      TRY(count.step());
      total = count.integer(0);
    }
    keys = TRY(newest_entry_keys(db, read, accounts, limit, offset));
  } else {
    auto count = TRY(db::Statement::prepare(db, sql({"SELECT count(*) ", matching, kEntryFilter, kEntrySearch}),
                                            {read.from, read.until, account, pattern}));
    TRY(count.step());
    total = count.integer(0);
    keys += '[';
    auto page = TRY(db::Statement::prepare(db,
                                           sql({"SELECT e.rowid ", matching, kEntryFilter, kEntrySearch,
                                                " ORDER BY e.entry_date DESC,e.rowid DESC LIMIT ?5 OFFSET ?6"}),
                                           {read.from, read.until, account, pattern, limit, offset}));
    while (TRY(page.step())) {
      if (keys.size() > 1) keys += ',';
      json::append_json_integer(keys, page.integer(0));
    }
    keys += ']';
  }

  auto rows = TRY(db::Statement::prepare(
      db,
      "SELECT e.*,d.method AS payment_method,d.occurred_at,d.reference AS payment_reference,ev.employee_name,"
      "a.name AS account_name,t.description AS title_description,t.party_name,t.direction,COALESCE((SELECT "
      "-sum(amount_cents) FROM finance_entries WHERE reverses_id=e.id AND kind='payment_reversal'),0) AS "
      "reversed_cents FROM finance_entries e JOIN finance_accounts a ON a.id=e.account_id JOIN finance_events ev ON "
      "ev.id=e.event_id LEFT JOIN finance_payment_details d ON d.entry_id=e.id LEFT JOIN finance_titles t ON "
      "t.id=e.title_id WHERE e.rowid IN (SELECT value FROM json_each(?1)) ORDER BY e.entry_date DESC,e.rowid DESC",
      {keys}));
  const JsonRowWriter writer(rows.handle());
  out += "\"entries\":[";
  bool first = true;
  while (TRY(rows.step())) {
    if (!first) out += ',';
    first = false;
    TRY(writer.append(out));
  }
  out += "],\"entries_total\":";
  json::append_json_integer(out, total);
  return {};
}

std::expected<void, db::DbError> append_transfers(std::string& out, sqlite3* db) {
  auto transfers = TRY(db::Statement::prepare(
      db,
      "SELECT t.*,a.name AS from_name,b.name AS to_name,EXISTS(SELECT 1 FROM finance_transfers WHERE "
      "reverses_id=t.id) AS reversed FROM finance_transfers t JOIN finance_accounts a ON a.id=t.from_account_id "
      "JOIN finance_accounts b ON b.id=t.to_account_id ORDER BY t.rowid DESC"));
  const JsonRowWriter writer(transfers.handle());
  out += '[';
  bool first = true;
  while (TRY(transfers.step())) {
    if (!first) out += ',';
    first = false;
    TRY(writer.append(out));
  }
  out += ']';
  return {};
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptWorkingSet{"velno.finance.working_set"};

// What shapes the answer besides the data: the filters and today's date, which it holds.
std::string answer_key(const FinanceRead& read) {
  std::string key;
  for (const auto& part : {read.from, read.until, read.account_id ? "=" + *read.account_id : std::string("*"), read.query,
                           std::to_string(read.offset), std::to_string(read.limit), local_today()}) {
    key += part;
    key += '\0';
  }
  return key;
}

// The size of the last titles' text: the next one is written into room reserved for as much and
// a little more, not grown (and copied) again and again.
constexpr db::KeptSlot<std::size_t> kTitlesSize{"velno.finance.titles_size"};

std::size_t with_room(std::size_t size) { return size + size / 16; }

std::expected<std::string, std::string> working_set(sqlite3* db, const FinanceRead& read) {
  const auto sums = TRY(ledger_sums(db, read));
  auto& titles_size = *TRY(db::kept_with_connection(db, kTitlesSize));
  Summary summary;
  WrittenTitles titles;
  titles.text.reserve(with_room(titles_size));
  platform::advise_huge_pages(titles.text.data(), titles.text.capacity());
  TRY(write_titles(titles, db, read, sums, summary));
  titles_size = titles.text.size();

  // The members before the titles, then the answer written once into room for all of it.
  std::string head = "{\"accounts\":";
  const auto accounts = TRY(append_accounts(head, db, sums, summary));
  head += ',';
  TRY(append_entries(head, db, read, accounts));
  head += ",\"sources\":";
  head += TRY(pending_finance_sources(db)).dump();
  head += ",\"summary\":{";
  const std::pair<std::string_view, Int128> figures[] = {
      {"balance_cents", summary.balance},
      {"expected_in_cents", summary.expected_in},
      {"expected_out_cents", summary.expected_out},
      {"expense_cents", summary.expense},
      {"income_cents", summary.income},
      {"net_cents", summary.income - summary.expense},
  };
  for (const auto& [name, value] : figures) {
    append_member(head, name);
    json::append_json_string(head, db::i128_to_string(value));
  }
  std::string tail = ",\"today\":";
  json::append_json_string(tail, local_today());
  tail += ",\"transfers\":";
  TRY(append_transfers(tail, db));
  tail += '}';

  static constexpr std::string_view kTitlesMember = "},\"titles\":";
  std::string out;
  out.reserve(head.size() + kTitlesMember.size() + titles.list_size() + tail.size());
  platform::advise_huge_pages(out.data(), out.capacity());
  out += head;
  out += kTitlesMember;
  titles.append_in_due_order(out);
  out += tail;
  return out;
}

// The working set in one read transaction.
std::expected<std::string, std::string> read_once(sqlite3* db, const FinanceRead& read) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto answer = TRY(working_set(db, read));
  TRY(transaction.commit());
  return answer;
}

}  // namespace

std::expected<bridge::RawJson, std::string> load_finance(const FinanceRead& read, sqlite3* db) {
  TRY(check_filters(read));
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptWorkingSet, answer_key(read), [&] { return read_once(db, read); }))};
}

}  // namespace velno::finance
