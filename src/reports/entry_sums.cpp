// The finance entries' sums kept with the connection (see entry_sums.hpp).
#include "reports/entry_sums.hpp"

#include <string_view>

#include "common/expected.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "inventory/stock_sums.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

using SumsById = inventory::SumsByText;

struct Sums {
  SumsById paid_by_title;
  SumsById balance_by_account;
};

struct EntrySums {
  db::Generation generation;  // when the sums were read; never equal to a real one when not kept
  bool registered = false;    // the functions exist on the connection
  Sums sums;
};

constexpr db::KeptSlot<EntrySums> kEntrySums{"velno.reports.entry_sums"};

// The sum kept for the id given, as COALESCE((SELECT sum(<column>) FROM finance_entries WHERE
// <key>=?),0) answers it: 0 without entries. `member` picks the sums.
template <SumsById Sums::*member>
void kept_sum(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* kept = static_cast<const EntrySums*>(sqlite3_user_data(context));
  const auto id = prepared_id_argument(context, arguments, kept->generation.changes);
  if (!id) return;
  const auto& sums = kept->sums.*member;
  const auto found = sums.find(*id);
  sqlite3_result_int64(context, found == sums.end() ? 0 : found->second);
}

// Adds `value` to the sum of `key`; false when it leaves 64 bits.
bool add_to(SumsById& sums, std::string_view key, std::int64_t value) {
  auto found = sums.find(key);
  if (found == sums.end()) found = sums.emplace(std::string(key), 0).first;
  return !__builtin_add_overflow(found->second, value, &found->second);
}

// Both sums in one pass, or SQLite's overflow error as its own sum would raise it.
std::expected<Sums, std::string> sum_everything(sqlite3* db) {
  Sums sums;
  bool fits = true;
  auto rows = TRY(db::Statement::prepare(
      db, "SELECT account_id,signed_cents,title_id,amount_cents FROM finance_entries NOT INDEXED"));
  while (TRY(rows.step())) {
    if (!rows.is_null(0) && !rows.is_null(1)) fits = add_to(sums.balance_by_account, rows.text_view(0), rows.integer(1)) && fits;
    if (!rows.is_null(2) && !rows.is_null(3)) fits = add_to(sums.paid_by_title, rows.text_view(2), rows.integer(3)) && fits;
  }
  if (!fits) return std::unexpected(db::db_error_message(db::other_error("integer overflow")));
  return sums;
}

std::expected<void, std::string> register_functions(sqlite3* db, EntrySums* kept) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  int rc = sqlite3_create_function_v2(db, "velno_title_paid", 1, kFlags, kept, kept_sum<&Sums::paid_by_title>,
                                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "velno_account_balance", 1, kFlags, kept,
                                    kept_sum<&Sums::balance_by_account>, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_entry_sums(sqlite3* db) {
  const bool writing = db::in_write_transaction(db);
  const auto now = TRY(db::current_generation(db));
  auto* kept = TRY(db::kept_with_connection(db, kEntrySums));
  if (!kept->registered) {
    TRY(register_functions(db, kept));
    kept->registered = true;
  }
  if (!writing && kept->generation == now) return {};
  kept->sums = TRY(sum_everything(db));
  // Sums read inside a writing transaction serve its statements and are read again after it.
  kept->generation = writing ? db::Generation{.data_version = -1, .changes = now.changes} : now;
  return {};
}

}  // namespace velno::reports
