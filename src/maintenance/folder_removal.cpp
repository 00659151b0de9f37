// Folder removal (see folder_removal.hpp).
#include "maintenance/folder_removal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "maintenance/parallel_files.hpp"
#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

// Removals wait on the disk one by one, so the files go on several threads, then the folders
// deepest first.
std::expected<void, std::string> remove_folder_tree(const fs::path& folder) {
  // A link (or anything else) under the folder's name is never followed into.
  if (struct stat status {}; ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
  std::vector<fs::path> files, folders{folder};
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    (entry->is_directory(error) && !entry->is_symlink(error) ? folders : files).push_back(entry->path());
  }
  if (error) return std::unexpected(storage_error(error, folder));
  std::atomic<int> failure{0};
  const auto note = [&failure](int code) {
    int none = 0;
    if (code != ENOENT) failure.compare_exchange_strong(none, code);
  };
  parallel_for(files.size(), kDiskWaitThreads, [&](std::size_t i) {
    if (::unlink(files[i].c_str()) != 0) note(errno);
  });
  for (auto level = folders.rbegin(); level != folders.rend(); ++level) {
    if (::rmdir(level->c_str()) != 0) note(errno);
  }
  if (failure != 0) return std::unexpected(storage_error(failure, folder));
  return {};
}

}  // namespace velno::maintenance
