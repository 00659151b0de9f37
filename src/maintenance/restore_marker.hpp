// The pending-restore marker: while it exists in the data folder no data work may run.
#pragma once

#include <filesystem>

namespace velno::maintenance {

// Name of the marker written into the data folder when a restore is prepared.
inline constexpr auto kRestorePendingMarker = ".velno-restore-pending.json";

// True when an entry of any kind (file, folder, link) named kRestorePendingMarker exists in
// `folder`. A failure to examine the path counts as absent. Touches nothing; never fails.
bool is_restore_pending(const std::filesystem::path& folder);

}  // namespace velno::maintenance
