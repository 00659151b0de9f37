// The managed states a started application serves its commands with.
#pragma once

#include "bridge/state_registry.hpp"
#include "db/database.hpp"

namespace velno::app {

// Registers the open database (its lock refusing while a restore is prepared in its folder),
// an empty maintenance session and the exit guard.
void manage_states(bridge::StateRegistry& states, db::Database database);

}  // namespace velno::app
