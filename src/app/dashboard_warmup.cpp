// The dashboard's kept sums built ahead (see dashboard_warmup.hpp).
#include "app/dashboard_warmup.hpp"

#include "common/local_time.hpp"
#include "db/lock.hpp"
#include "reports/dashboard.hpp"

namespace velno::app {

void warm_dashboard(db::Database& database) {
  try {
    auto guard = db::lock_database(database);
    if (!guard) return;
    const auto today = local_today();
    (void)reports::load_operations_dashboard({today, today}, guard->connection());
  } catch (...) {
    // Only a head start: the page's own call reads and answers.
  }
}

}  // namespace velno::app
