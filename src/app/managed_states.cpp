// The managed states a started application serves its commands with.
#include "app/managed_states.hpp"

#include <memory>
#include <utility>

#include "bridge/exit_guard.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/session.hpp"

namespace velno::app {

void manage_states(bridge::StateRegistry& states, db::Database database) {
  database.set_restore_pending_check(maintenance::is_restore_pending);
  states.manage(std::make_shared<db::Database>(std::move(database)));
  states.manage(std::make_shared<maintenance::Session>());
  states.manage(std::make_shared<bridge::ExitGuard>());
}

}  // namespace velno::app
