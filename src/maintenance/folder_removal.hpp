// Removal of a folder the maintenance area made itself (a validation folder, a set that failed,
// a copy no state of a restore needs any more).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velno::maintenance {

// Removes `folder` and everything in it; links inside are removed, never followed. Anything
// but a real folder under that name (nothing, a link, a file) is left as it is. The first
// failure met is answered as the storage sentence (a name already gone is not one).
std::expected<void, std::string> remove_folder_tree(const std::filesystem::path& folder);

}  // namespace velno::maintenance
