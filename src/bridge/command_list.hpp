// The registration of all 61 commands.
#pragma once

#include "bridge/command_registry.hpp"

namespace velno::bridge {

// Gives every command of the table its arm.
void register_commands(CommandRegistry& registry);

}  // namespace velno::bridge
