// Reading environment variables through a replaceable lookup, so guards can be tested.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velno::platform {

// Answers a variable's value (an empty value counts as set), or nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> process_environment(std::string_view name);

// The environment the test overrides (VELNO_QA_*) read: the process's own in a test
// installation, an empty one otherwise, so that no variable answers a dialog or swaps the page
// of a release build.
EnvironmentLookup test_override_environment(bool test_installation);

}  // namespace velno::platform
