// The finance entries' sums kept with the connection (see entry_sums.hpp).
#include "reports/entry_sums.hpp"

#include <string_view>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/growing_tables.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

using SumsById = TextTable<std::int64_t>;

// Adds `value` to the sum of `key`; false when it leaves 64 bits.
bool add_to(SumsById& sums, std::string_view key, std::int64_t value) {
  auto& sum = sums[key];
  return !__builtin_add_overflow(sum, value, &sum);
}

// Sums added past 64 bits answer SQLite's overflow error, as its own sum would raise it.
struct Sums {
  SumsById paid_by_title;
  SumsById balance_by_account;
  bool overflowed = false;

  void add_row(std::size_t, const db::Statement& row) {
    if (!row.is_null(1) && !row.is_null(2)) overflowed |= !add_to(balance_by_account, row.text_view(1), row.integer(2));
    if (!row.is_null(3) && !row.is_null(4)) overflowed |= !add_to(paid_by_title, row.text_view(3), row.integer(4));
  }
  void add_later(Sums&& later) {
    later.balance_by_account.for_each(
        [&](std::string_view id, std::int64_t cents) { overflowed |= !add_to(balance_by_account, id, cents); });
    later.paid_by_title.for_each(
        [&](std::string_view id, std::int64_t cents) { overflowed |= !add_to(paid_by_title, id, cents); });
    overflowed |= later.overflowed;
  }
};

// The entries never change once written: the schema aborts every update and delete.
constexpr db::GrowingTable kEntries[] = {
    {"SELECT rowid,account_id,signed_cents,title_id,amount_cents FROM finance_entries WHERE rowid>?1 ORDER BY rowid",
     "SELECT id FROM finance_entries WHERE rowid=?1", "SELECT count(*) FROM finance_entries"}};

constexpr db::KeptSlot<db::KeptGrowth<Sums>> kKeptSums{"velno.reports.entry_sums"};

// The last sum a function answered: a title's row names its paid sum many times (status,
// remaining amount, the open and late tests), each a call for the same id.
struct LastAnswer {
  std::string id;
  std::int64_t total = 0;
  bool held = false;
};

struct Prepared {
  std::optional<db::SeenSums<Sums>> sums;  // as the statements after prepare_entry_sums see them
  std::int64_t changes = -1;               // the connection's change counter then
  bool registered = false;                 // the functions exist on the connection
  LastAnswer last_paid, last_balance;      // dropped with the sums they were read from
};

constexpr db::KeptSlot<Prepared> kPrepared{"velno.reports.entry_sums.prepared"};

// The sum kept for the id given, as COALESCE((SELECT sum(<column>) FROM finance_entries WHERE
// <key>=?),0) answers it: 0 without entries. `member` picks the sums.
template <SumsById Sums::*member, LastAnswer Prepared::*last_answer>
void kept_sum(sqlite3_context* context, int, sqlite3_value** arguments) {
  auto* prepared = static_cast<Prepared*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, prepared->changes);
  if (!id) return;
  auto& last = prepared->*last_answer;
  if (last.held && last.id == *id) {
    sqlite3_result_int64(context, last.total);
    return;
  }
  std::int64_t total = 0;
  for (const Sums* sums : {&prepared->sums->kept(), &prepared->sums->recent()}) {
    const auto& by_id = sums->*member;
    const auto* sum = by_id.find(*id);
    if (sum && __builtin_add_overflow(total, *sum, &total)) {
      sqlite3_result_error(context, "integer overflow", -1);
      return;
    }
  }
  last.id.assign(*id);
  last.total = total;
  last.held = true;
  sqlite3_result_int64(context, total);
}

std::expected<void, std::string> register_functions(sqlite3* db, Prepared* prepared) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  int rc = sqlite3_create_function_v2(db, "velno_title_paid", 1, kFlags, prepared, kept_sum<&Sums::paid_by_title, &Prepared::last_paid>,
                                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "velno_account_balance", 1, kFlags, prepared,
                                    kept_sum<&Sums::balance_by_account, &Prepared::last_balance>, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_entry_sums(sqlite3* db) {
  auto* prepared = TRY(db::kept_with_connection(db, kPrepared));
  if (!prepared->registered) {
    TRY(register_functions(db, prepared));
    prepared->registered = true;
  }
  prepared->changes = -1;  // refused until the sums below are in place
  prepared->sums.reset();
  prepared->last_paid.held = prepared->last_balance.held = false;
  auto seen = TRY(db::growing_sums(db, kKeptSums, kEntries, db::in_write_transaction(db)));
  if (seen.kept().overflowed || seen.recent().overflowed) {
    return std::unexpected(db::db_error_message(db::other_error("integer overflow")));
  }
  prepared->sums.emplace(std::move(seen));
  prepared->changes = sqlite3_total_changes64(db);
  return {};
}

}  // namespace velno::reports
