// Every product's physical balance and reserved quantity for the stock report's statements,
// from the inventory's stock sums kept with the connection, through the SQL functions
// velno_product_balance(id) and velno_product_reserved(id). They answer what the inventory's
// balance view sums (the product's movements, and its reservations' entries), without summing
// ten years of movements on every read.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes the two functions answer the sums the caller's transaction sees. Call it before running
// a statement that reads them; they refuse to answer when the connection wrote since (the
// statement then fails rather than reading stale sums). Reads only; db_error_message's sentence
// on a failure.
std::expected<void, std::string> prepare_stock_balances(sqlite3* db);

}  // namespace velno::reports
