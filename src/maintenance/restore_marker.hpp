// The pending-restore marker: while it exists in the data folder no data work may run.
#pragma once

#include <filesystem>

namespace velno::maintenance {

// Name of the marker written into the data folder when a restore is prepared.
inline constexpr auto kRestorePendingMarker = ".velno-restore-pending.json";

// True when an entry of any kind named kRestorePendingMarker exists in `folder`, links
// followed. A failure to examine it (absent, refused, a dangling link) counts as absent, so a
// broken link never stops every start. Touches nothing; never fails.
bool is_restore_pending(const std::filesystem::path& folder);

}  // namespace velno::maintenance
