// The user's data folder: $XDG_DATA_HOME (else ~/.local/share) joined with the identifier.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace velno::platform {

// Resolves the folder without touching the disk. $XDG_DATA_HOME counts only when it is an
// absolute path (relative values are ignored, as the XDG rules say); $HOME likewise, with the
// password database as the last resort. Answers a sentence when no home can be found.
std::expected<std::filesystem::path, std::string> resolve_data_folder(const EnvironmentLookup& environment,
                                                                      std::string_view identifier);

// Creates `folder` and its missing parents; the folder itself is made (or tightened to) owner
// access only (0700). On failure answers the system's error text; parents created before the
// failure stay.
std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder);

}  // namespace velno::platform
