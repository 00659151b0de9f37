// Reading environment variables of the process.
#include "platform/environment.hpp"

#include <cstdlib>

namespace velno::platform {

std::optional<std::string> process_environment(std::string_view name) {
  // getenv needs a zero-terminated name, so the view is copied; a set but empty variable comes
  // back as an empty string.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

EnvironmentLookup test_override_environment(bool test_installation) {
  if (test_installation) return process_environment;
  // Outside a test installation every lookup answers unset, so the overrides always fall through.
  return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

}  // namespace velno::platform
