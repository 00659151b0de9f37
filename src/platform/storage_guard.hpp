// The storage guard: refuses a data folder that lives on redirected, virtualised or remote
// storage, where the workshop's database could silently end up somewhere the user does not see.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace velno::platform {

enum class FilesystemKind { local, remote };

struct StorageIdentity {
  std::string physical_path;  // the kernel's own name for the open folder (symbolic links resolved)
  FilesystemKind kind = FilesystemKind::local;
};

// Network and FUSE file systems (NFS, SMB/CIFS, 9p, Ceph, AFS, Coda, NCP, FUSE incl. the
// Flatpak document portal and sshfs) count as remote; everything else as local.
FilesystemKind classify_filesystem(unsigned long filesystem_magic);

// Pattern checks on a physical path: case-insensitive, "/" and "\" alike, a packaged app's
// redirected folders ("\packages\" with "\localcache\" or "\localstate\") and the legacy
// "\appdata\local\virtualstore\"; and, by their exact place, the folders of one sandboxed
// application: a Flatpak's "<home>/.var/app/<id>/", a Snap's "<home>/snap/<name>/",
// "/var/snap/<name>/" and "/snap/<name>/" (a folder merely named "snap" elsewhere is fine).
// `home` is the physical path of the user's home folder, empty when unknown. Answers the
// refusal sentence, or success.
std::expected<void, std::string> reject_virtualized_storage(std::string_view physical_path, std::string_view home);

// The same with the home folder of this process's user.
std::expected<void, std::string> reject_virtualized_storage(std::string_view physical_path);

// The user's home folder (HOME as `environment` gives it, else the password database) with
// links resolved; empty when there is none.
std::string physical_home(const EnvironmentLookup& environment);

// Refuses remote storage with its own sentence.
std::expected<void, std::string> reject_remote_storage(FilesystemKind kind);

// Opens an existing folder and asks the kernel for its name and file system. Sentences:
// "Não foi possível conferir o armazenamento: " + error when it cannot be opened;
// "Identidade física do armazenamento indisponível (" errno ")." when its name cannot be
// read; "Resposta de identidade física inválida." when the name is not a whole absolute path.
// The folder's descriptor is closed on every path.
std::expected<StorageIdentity, std::string> check_storage_identity(const std::filesystem::path& folder);

// Judges the nearest existing folder on `folder`'s path (the folder itself, or on a first
// start its nearest existing ancestor) and answers its physical path, or the first sentence
// of: "Pasta de armazenamento inacessível.", the identity check, the virtualised-storage
// refusal, the remote-storage refusal. `home` is physical_home()'s answer. Touches nothing on
// disk.
std::expected<std::string, std::string> check_storage_folder(const std::filesystem::path& folder,
                                                             std::string_view home);

}  // namespace velno::platform
