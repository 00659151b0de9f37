// Whether this process runs inside a packaged sandbox (Flatpak or Snap).
#include "platform/package_identity.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace velno::platform {

std::expected<bool, int> detect_packaged(const EnvironmentLookup& environment, std::string_view flatpak_info_path) {
  if (environment("FLATPAK_ID") || environment("SNAP_NAME")) return true;
  struct stat info {};
  if (::stat(std::string(flatpak_info_path).c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::unexpected(errno);
}

}  // namespace velno::platform
