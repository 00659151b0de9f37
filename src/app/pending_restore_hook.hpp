// Where start-up applies a restore that the user prepared during an earlier run. The restore
// itself belongs to the backup subsystem; until it exists this hook only guarantees that a
// prepared restore is never silently ignored.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velno::app {

// Succeeds when no restore is prepared in `data_folder` (no entry named
// ".velno-restore-pending.json"). With a prepared restore it stops start-up with a sentence
// and changes nothing, since this build cannot apply it yet.
std::expected<void, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view identifier);

}  // namespace velno::app
