// The user's data folder: $XDG_DATA_HOME (else ~/.local/share) joined with the identifier.
#include "platform/data_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error_text.hpp"

namespace velno::platform {

namespace fs = std::filesystem;

namespace {

// An empty or relative value is treated as unset, so a relative XDG_DATA_HOME falls through to
// HOME.
std::optional<fs::path> absolute_variable(const EnvironmentLookup& environment, std::string_view name) {
  auto value = environment(name);
  if (!value || value->empty() || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

}  // namespace

std::expected<fs::path, std::string> resolve_data_folder(const EnvironmentLookup& environment,
                                                         std::string_view identifier) {
  if (auto data_home = absolute_variable(environment, "XDG_DATA_HOME")) return *data_home / identifier;
  auto home = absolute_variable(environment, "HOME");
  if (!home) {
    // With HOME unusable, the password database entry for the real user id supplies the home, and
    // only when it is absolute.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                       fs::path(entry->pw_dir).is_absolute()) {
      home = fs::path(entry->pw_dir);
    }
  }
  if (!home) return std::unexpected("Pasta pessoal do usuário não encontrada.");
  // HOME=/home/u with identifier "app" gives /home/u/.local/share/app.
  return *home / ".local" / "share" / identifier;
}

std::expected<void, std::string> create_private_folder(const fs::path& folder) {
  // Missing ancestors (a fresh ~/.local/share, say) are made private too, as the base-directory
  // rules ask; existing ones keep their mode.
  fs::path ancestor;
  // Each ancestor is made in turn from the root; EEXIST from one that is already there is
  // accepted.
  for (const auto& part : folder.parent_path()) {
    ancestor /= part;
    if (::mkdir(ancestor.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_error_text(errno));
  }
  // EEXIST may also mean a non-folder is in the way, which is why stat and S_ISDIR follow.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_error_text(errno));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(system_error_text(ENOTDIR));
  // chmod runs only when the permission bits differ, so an existing 0755 folder is tightened to
  // 0700.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected(system_error_text(errno));
  }
  return {};
}

}  // namespace velno::platform
