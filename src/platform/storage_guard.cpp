// The storage guard: refuses redirected, virtualised or remote storage for the data folder.
#include "platform/storage_guard.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <vector>

#include "common/system_error_text.hpp"

namespace velno::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVirtualizedRefusal =
    "Armazenamento virtualizado detectado. Abra a instalação pelo lançador do aplicativo, fora do ambiente "
    "empacotado (Flatpak ou Snap) que a iniciou. Nenhum banco foi aberto.";
constexpr std::string_view kRemoteRefusal =
    "Armazenamento em rede ou redirecionado detectado. Use uma pasta de dados local deste computador. "
    "Nenhum banco foi aberto.";

// Magic numbers of statfs(2) for file systems whose data lives elsewhere.
constexpr std::array<unsigned long, 10> kRemoteMagic{
    0x6969,      // NFS
    0x517b,      // SMB
    0xff534d42,  // CIFS
    0xfe534d42,  // SMB2
    0x01021997,  // 9p
    0x00c36400,  // Ceph
    0x5346414f,  // AFS
    0x73757245,  // Coda
    0x564c,      // NCP
    0x65735546,  // FUSE
};

// Closes the descriptor when the holder leaves scope, so every early return in
// check_storage_identity after a successful open still releases it; a negative value from a failed
// open is left alone.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Linear search over the listed magic numbers; any value not listed, including an unknown file
// system, counts as local.
FilesystemKind classify_filesystem(unsigned long filesystem_magic) {
  const bool remote = std::find(kRemoteMagic.begin(), kRemoteMagic.end(), filesystem_magic) != kRemoteMagic.end();
  return remote ? FilesystemKind::remote : FilesystemKind::local;
}

std::expected<void, std::string> reject_virtualized_storage(std::string_view physical_path, std::string_view home) {
  std::string text(physical_path);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c == '/' ? '\\' : static_cast<char>(std::tolower(c));
  });
  const auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
  // Both parts must appear somewhere in the path, in either order.
  const bool packaged_redirect = has("\\packages\\") && (has("\\localcache\\") || has("\\localstate\\"));
  // The sandboxes' private folders on Linux, by their exact place: a sandboxed copy's data
  // lives in one application's folder under them.
  const auto inside_one_of = [&](const std::string& root) {
    // Unlike the pattern checks, this uses the untouched path, so it is case-sensitive and expects
    // '/' only.
    if (!physical_path.starts_with(root)) return false;
    const auto name = physical_path.substr(root.size());
    // Needs a first character after the root that is not another slash: "/snap/core/1" passes,
    // while "/snap/" alone or "/snap//x" does not.
    return !name.empty() && name.front() != '/';
  };
  const std::string user(home);
  // The per-user roots are skipped when home is empty, since "" + "/.var/app/" would become a
  // root-level folder.
  const bool sandboxed = inside_one_of("/var/snap/") || inside_one_of("/snap/") ||
                         (!user.empty() && (inside_one_of(user + "/snap/") || inside_one_of(user + "/.var/app/")));
  if (packaged_redirect || has("\\appdata\\local\\virtualstore\\") || sandboxed) {
    return std::unexpected(std::string(kVirtualizedRefusal));
  }
  return {};
}

std::expected<void, std::string> reject_virtualized_storage(std::string_view physical_path) {
  return reject_virtualized_storage(physical_path, physical_home(process_environment));
}

std::string physical_home(const EnvironmentLookup& environment) {
  std::optional<std::string> home = environment("HOME");
  // A HOME that is unset or relative falls back to the password database entry for the real user
  // id.
  if (!home || !home->starts_with('/')) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr && entry->pw_dir != nullptr ? std::optional<std::string>(entry->pw_dir) : std::nullopt;
  }
  std::error_code error;
  // canonical resolves links and fails on a folder that does not exist; that failure, like having
  // no home at all, yields an empty string.
  const auto resolved = home ? fs::canonical(*home, error) : fs::path();
  return error ? std::string() : resolved.string();
}

std::expected<void, std::string> reject_remote_storage(FilesystemKind kind) {
  if (kind == FilesystemKind::remote) return std::unexpected(std::string(kRemoteRefusal));
  return {};
}

std::expected<StorageIdentity, std::string> check_storage_identity(const fs::path& folder) {
  // O_DIRECTORY makes the open fail on anything but a folder; O_CLOEXEC keeps the descriptor out
  // of spawned processes.
  const FileDescriptor handle{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (handle.fd < 0) return std::unexpected("Não foi possível conferir o armazenamento: " + system_error_text(errno));

  constexpr std::size_t kBufferSize = 65536;
  std::vector<char> buffer(kBufferSize);
  const std::string link = "/proc/self/fd/" + std::to_string(handle.fd);
  // readlink adds no terminator, so the returned length alone bounds the name.
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) return std::unexpected("Identidade física do armazenamento indisponível (" + std::to_string(errno) + ").");
  const std::string_view name(buffer.data(), static_cast<std::size_t>(length));
  // A name that fills the buffer may be cut short; one that is not absolute or names a removed
  // folder is not the folder's place on disk.
  if (static_cast<std::size_t>(length) >= kBufferSize || !name.starts_with('/') || name.ends_with(" (deleted)")) {
    return std::unexpected(std::string("Resposta de identidade física inválida."));
  }

  struct statfs filesystem {};
  // Asking on the same descriptor ties the file system to the very folder whose name was read, not
  // to a path that could change in between.
  if (::fstatfs(handle.fd, &filesystem) != 0) {
    return std::unexpected("Não foi possível conferir o armazenamento: " + system_error_text(errno));
  }
  return StorageIdentity{std::string(name), classify_filesystem(static_cast<unsigned long>(filesystem.f_type))};
}

std::expected<std::string, std::string> check_storage_folder(const fs::path& folder, std::string_view home) {
  fs::path candidate = folder;
  // Walks up until stat succeeds: for "/home/u/data/new/db" where only "/home/u/data" exists, that
  // folder is judged; a relative path that runs out of parents, or the root itself, ends in the
  // refusal.
  while (true) {
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0) break;
    if (!candidate.has_parent_path() || candidate.parent_path() == candidate) {
      return std::unexpected(std::string("Pasta de armazenamento inacessível."));
    }
    candidate = candidate.parent_path();
  }
  // The checks run in order (identity, virtualised, remote) and the first refusal is the answer.
  auto identity = check_storage_identity(candidate);
  if (!identity) return std::unexpected(identity.error());
  if (auto refused = reject_virtualized_storage(identity->physical_path, home); !refused) {
    return std::unexpected(refused.error());
  }
  if (auto refused = reject_remote_storage(identity->kind); !refused) return std::unexpected(refused.error());
  // On a first start this is the existing ancestor's physical path, not the requested folder's.
  return identity->physical_path;
}

}  // namespace velno::platform
