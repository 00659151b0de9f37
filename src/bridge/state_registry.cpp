// The missing-state text.
#include "bridge/state_registry.hpp"

namespace velno::bridge {

// Both names are spliced between backticks as given, with nothing escaped or trimmed.
std::string missing_state_text(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

}  // namespace velno::bridge
