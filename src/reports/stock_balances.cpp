// The products' stock sums for the report statements (see stock_balances.hpp).
#include "reports/stock_balances.hpp"

#include <optional>
#include <string_view>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "inventory/stock_sums.hpp"
#include "reports/sum_functions.hpp"

namespace velno::reports {
namespace {

struct PreparedBalances {
  std::optional<inventory::StockSums> sums;  // as the statements after prepare_stock_balances see them
  std::int64_t changes = -1;                 // the connection's change counter then
  bool registered = false;                   // the functions exist on the connection
};

constexpr db::KeptSlot<PreparedBalances> kPreparedBalances{"velno.reports.stock_balances"};
constexpr auto kNotPrepared = "stock balances were not prepared for this statement";

// The product's figure picked by `figure`, 0 for a product without movements or reservations.
template <std::int64_t (inventory::StockSums::*figure)(std::string_view) const>
void product_figure(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* prepared = static_cast<const PreparedBalances*>(sqlite3_user_data(context));
  if (!prepared->sums) {
    sqlite3_result_error(context, kNotPrepared, -1);
    return;
  }
  const auto id = prepared_id_argument(context, arguments, prepared->changes);
  if (!id) return;
  sqlite3_result_int64(context, ((*prepared->sums).*figure)(*id));
}

}  // namespace

std::expected<void, std::string> prepare_stock_balances(sqlite3* db) {
  auto* prepared = TRY(db::kept_with_connection(db, kPreparedBalances));
  if (!prepared->registered) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "velno_product_balance", 1, kFlags, prepared,
                                        product_figure<&inventory::StockSums::balance>, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "velno_product_reserved", 1, kFlags, prepared,
                                      product_figure<&inventory::StockSums::reserved>, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return std::unexpected(db::db_error_message(db::sqlite_error(db, rc)));
    prepared->registered = true;
  }
  prepared->sums.reset();
  prepared->sums.emplace(TRY(inventory::stock_sums(db)));
  prepared->changes = sqlite3_total_changes64(db);
  return {};
}

}  // namespace velno::reports
