// The pending-restore marker: while it exists in the data folder no data work may run.
#include "maintenance/restore_marker.hpp"

#include <sys/stat.h>

namespace velno::maintenance {

bool is_restore_pending(const std::filesystem::path& folder) {
  struct stat status {};
  return ::stat((folder / kRestorePendingMarker).c_str(), &status) == 0;
}

}  // namespace velno::maintenance
