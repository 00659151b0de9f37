// The pending-restore marker: while it exists in the data folder no data work may run.
#include "maintenance/restore_marker.hpp"

#include <system_error>

namespace velno::maintenance {

bool is_restore_pending(const std::filesystem::path& folder) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder / kRestorePendingMarker, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace velno::maintenance
