// Every finance title's paid amount, the sum of its entries' amount_cents, kept with the
// connection and answered to the report statements by the SQL function velno_title_paid(id).
//
// The titles' reports and the dashboard's balances need the paid amount of every title, a sum
// over ten years of entries, far too many to sum on every visit to the overview: the sums are
// kept while the connection's generation stays the same and summed again after any change.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes velno_title_paid answer the paid amounts the caller's transaction sees: the kept ones
// while nothing changed, else sums them again (kept only outside a writing transaction, which
// may yet roll back). Call it before running a statement that reads the function; the
// function refuses to answer when the connection wrote since (the statement then fails rather
// than reading stale sums). Reads only; db_error_message's sentence on a failure, the kept sums
// left as they were.
std::expected<void, std::string> prepare_title_paid(sqlite3* db);

}  // namespace velno::reports
