// The dashboard's kept sums built ahead (see dashboard_warmup.hpp).
#include "app/dashboard_warmup.hpp"

#include "common/local_time.hpp"
#include "db/lock.hpp"
#include "db/statement.hpp"
#include "reports/dashboard.hpp"

namespace velno::app {

std::size_t dashboard_warmup_steps() { return reports::dashboard_kept_preparations().size() + 1; }

void warm_dashboard_step(db::Database& database, std::size_t step) {
  try {
    auto guard = db::lock_database(database);
    if (!guard) return;
    const auto preparations = reports::dashboard_kept_preparations();
    if (step < preparations.size()) {
      auto transaction = db::Transaction::begin(guard->connection(), db::Transaction::Kind::deferred);
      if (transaction && preparations[step](guard->connection())) (void)transaction->commit();
      return;
    }
    const auto today = local_today();
    (void)reports::load_operations_dashboard({today, today}, guard->connection());
  } catch (...) {
    // Only a head start: the page's own call reads and answers.
  }
}

}  // namespace velno::app
