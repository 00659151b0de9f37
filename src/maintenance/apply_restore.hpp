// Applying a prepared restore at start-up, before the database is opened: every staged file,
// the safety backup set and the live data are checked against the plan, the live database's
// content is replaced through SQLite's online backup on a connection that holds the file
// exclusively, the photo folder is exchanged by renames, then the completion record is written
// and the marker archived. Each state an interruption can leave is recognised and resumed.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/restore_files.hpp"

namespace velno::maintenance {

// True when this call completed a restore (or found one complete with its marker still in
// place), false when there was nothing to apply; either way the restore's copies left in the
// data folder are then removed. A sentence stops the start-up; the data
// folder stays as the failing step found it, so the next start tries again from there. Also
// refuses, with or without a restore, a database of a schema version below 0 or above 17.
std::expected<bool, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view identifier);

// After a refused start: the pending restore's plan when it can still be cancelled, nothing of
// it having been applied (the live database is still the one the plan was made from); none
// otherwise. Reads only.
std::optional<RestorePlan> cancellable_refused_restore(const std::filesystem::path& data_folder,
                                                       std::string_view identifier);
// Cancels it with exactly the effect of the cancel command (marker archived as "cancelled",
// staging folder removed); the refusal of that command when it may not.
std::expected<void, std::string> cancel_refused_restore(const std::filesystem::path& data_folder,
                                                        std::string_view identifier);

// Proves a plan against the staging folder and the safety backup set; answers the staging
// folder. Reads only (the safety set's isolated validation runs in a temporary folder of the
// data folder, removed afterwards).
std::expected<std::filesystem::path, std::string> validate_restore_plan(const std::filesystem::path& data_folder,
                                                                        std::string_view identifier,
                                                                        const RestorePlan& plan);

}  // namespace velno::maintenance
