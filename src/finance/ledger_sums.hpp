// What the finance working set sums over the whole ledger: every account's balance, every
// title's settled amount and every title's realized flow (its payments and their reversals).
//
// Summing ten years of entries on every read of the working set is most of its cost, and the
// entries only grow (the schema aborts every update and delete), so the sums over the whole
// ledger are kept with the connection and brought up to date with the entries appended since
// (db/growing_tables.hpp). A flow limited to a period or an account is summed afresh.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/growing_tables.hpp"
#include "db/sql_functions.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// What a title's entries add up to: its settled amount and its realized flow.
struct TitleSums {
  db::Int128 paid = 0;
  db::Int128 flow = 0;
};

// What an account's entries add up to: its balance and how many there are.
struct AccountSums {
  db::Int128 balance = 0;
  std::int64_t entries = 0;
};

struct LedgerMaps {
  TextTable<AccountSums> accounts;  // by account
  TextTable<TitleSums> titles;      // by title

  void add_row(std::size_t table, const db::Statement& row);  // an entry of the whole ledger
  void add_later(LedgerMaps&& later);
};

// The sums as the caller's transaction sees them.
class LedgerSums {
 public:
  explicit LedgerSums(db::SeenSums<LedgerMaps> seen) : seen_(std::move(seen)) {}
  AccountSums account(std::string_view account) const;
  TitleSums title(std::string_view title) const;

 private:
  db::SeenSums<LedgerMaps> seen_;
};

// The sums for `read`: flows inside its period and account when it names them. Reads only; a
// failure answers the DbError and leaves the kept sums as they were.
std::expected<LedgerSums, db::DbError> ledger_sums(sqlite3* db, const FinanceRead& read);

}  // namespace velno::finance
