// Whether this process runs inside a packaged sandbox (Flatpak or Snap), the Linux counterpart
// of a packaged application identity.
#pragma once

#include <expected>
#include <string_view>

#include "platform/environment.hpp"

namespace velno::platform {

// True inside Flatpak ($FLATPAK_ID set, or the sandbox's info file exists) or Snap
// ($SNAP_NAME set). When the info file cannot be examined for a reason other than its
// absence, answers that errno so that start-up can refuse rather than guess.
std::expected<bool, int> detect_packaged(const EnvironmentLookup& environment,
                                         std::string_view flatpak_info_path = "/.flatpak-info");

}  // namespace velno::platform
