// The dashboard's kept sums built before the page first asks for the dashboard.
#pragma once

#include "db/database.hpp"

namespace velno::app {

// Reads today's dashboard and drops it: what the dashboard keeps with the connection (account
// balances, whole-database rows of the reports) is then built, and the page's own dashboard
// call answers from it. Nothing when the lock is refused or the read fails: the page's call
// then meets the same and answers its sentence. Reads only.
void warm_dashboard(db::Database& database);

}  // namespace velno::app
