// Left-over copies of a restore (see left_over_copies.hpp).
#include "maintenance/left_over_copies.hpp"

#include <system_error>
#include <vector>

#include "maintenance/folder_removal.hpp"
#include "maintenance/restore_files.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

void remove_left_over_copies(const fs::path& data_folder) {
  std::vector<fs::path> copies;
  std::error_code error;
  // A listing error ends the loop quietly; the names gathered before it are still removed.
  for (fs::directory_iterator entry(data_folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with(kStagingPrefix) || name.starts_with(kMediaBeforePrefix) ||
        name.starts_with(kMediaReadyPrefix) || name.starts_with(kMediaIncompletePrefix)) {
      copies.push_back(entry->path());
    }
  }
  // Removal waits until the listing is done, so the folder is not changed under its own iterator;
  // each failure is dropped, and what is left goes at a later start.
  for (const auto& copy : copies) (void)remove_folder_tree(copy);
}

}  // namespace velno::maintenance
