// The command table: every one of the 61 commands and the area function it runs.
#pragma once

#include "bridge/command_registry.hpp"

namespace velno::app {

// Gives every command of the bridge's vocabulary its arm (see command_table.cpp).
void register_commands(bridge::CommandRegistry& registry);

}  // namespace velno::app
