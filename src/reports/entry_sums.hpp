// Sums over the finance entries kept with the connection: every title's paid amount (the sum of
// its entries' amount_cents) and every account's balance (the sum of its entries'
// signed_cents), answered to the report statements by the SQL functions velno_title_paid(id) and
// velno_account_balance(id).
//
// The titles' reports and the dashboard need them for every title and account, sums over ten
// years of entries, far too many to sum on every visit to the overview. The entries only grow
// (the schema aborts every update and delete), so the kept sums add the entries appended since
// (db/growing_tables.hpp).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes the two functions answer the sums the caller's transaction sees: the kept ones brought
// up to date (what only a writing transaction sees is answered, not kept). Call it before running a statement that reads the functions; they refuse to
// answer when the connection wrote since (the statement then fails rather than reading stale
// sums). Reads only; db_error_message's sentence on a failure, the kept sums left as they were.
std::expected<void, std::string> prepare_entry_sums(sqlite3* db);

}  // namespace velno::reports
