// The dashboard's kept sums built before the page first asks for the dashboard.
#pragma once

#include <cstddef>

#include "db/database.hpp"

namespace velno::app {

// How many steps warm the dashboard: one per kept sum, then today's dashboard read whole.
std::size_t dashboard_warmup_steps();

// Runs warm-up step `step` (below dashboard_warmup_steps()) under the lock and drops what it
// read: what the dashboard keeps with the connection (account balances, whole-database rows of
// the reports) is then built, and the page's own dashboard call answers from it. Each step is one
// lock and one read, so a call that arrives meanwhile waits for that step only. Nothing when the
// lock is refused or the read fails: the page's call then meets the same and answers its
// sentence. Reads only.
void warm_dashboard_step(db::Database& database, std::size_t step);

}  // namespace velno::app
