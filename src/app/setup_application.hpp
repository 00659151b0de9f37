// The start-up hook: proves that this process may open the workshop's data, resolves and
// creates the data folder, applies a prepared restore, opens the database and registers the
// managed states, in that order, stopping at the first step that fails.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace velno::app {

inline constexpr std::string_view kDatabaseFileName = "vezivud.sqlite3";

struct StartupEnvironment {
  std::string identifier;
  platform::EnvironmentLookup environment;
  // Packaged-sandbox detection: true/false, or the errno of a failed examination.
  std::function<std::expected<bool, int>()> detect_packaged;
  // The browser test host's --data folder, used in place of the user's data folder.
  std::optional<std::filesystem::path> data_folder;
};

// What the hook needs of the restore and database subsystems and of the state registry.
struct StartupSteps {
  std::function<std::expected<void, std::string>(const std::filesystem::path& data_folder,
                                                 std::string_view identifier)>
      apply_pending_restore;
  // Opens (and migrates) the database file, then registers `Database`, `Session` and
  // `ExitGuard` in that order; registers nothing when the open fails.
  std::function<std::expected<void, std::string>(const std::filesystem::path& database_file)> open_and_manage;
};

// Runs the hook once. Answers the data folder, or the failing step's sentence; no later step
// has run then (a refused guard creates no folder, a failed restore opens no database).
std::expected<std::filesystem::path, std::string> setup_application(const StartupEnvironment& startup,
                                                                    const StartupSteps& steps);

}  // namespace velno::app
