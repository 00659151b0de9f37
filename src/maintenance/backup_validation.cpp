// Backup set validation (see backup_validation.hpp).
#include "maintenance/backup_validation.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "common/ids.hpp"
#include "maintenance/database_copy.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/folder_removal.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr auto kDatabaseMismatch = "O hash/tamanho do banco de backup não corresponde ao manifesto.";
constexpr auto kMediaMismatch = "Arquivos de mídia diferentes do manifesto.";
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 32;
// The installations whose sets this build accepts, byte for byte.
constexpr std::string_view kReleaseIdentifier = "com.velnodigital.vezivud";
constexpr std::string_view kDevelopmentIdentifier = "com.velnodigital.vezivud.dev";
constexpr std::string_view kQaIdentifierPrefix = "com.velnodigital.vezivud.qa.";

// A new private folder "velno-validacao-XXXXXX" in `root`; an existing name is drawn again.
std::expected<fs::path, std::string> create_validation_folder(const fs::path& root) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, kNameLetters.size() - 1);
  int failure = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && failure == EEXIST; ++attempt) {
    std::string name = "velno-validacao-";
    for (int i = 0; i < 6; ++i) name += kNameLetters[letter(random)];
    const fs::path folder = root / name;
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    failure = errno;
  }
  return std::unexpected(storage_error(failure, root));
}

// The isolated restore of the set's database: copied from a read-only connection of its own
// into `isolated` and the restore verified; answers the restored connection.
std::expected<Connection, std::string> restore_database_copy(const fs::path& database, const Manifest& manifest,
                                                             const fs::path& isolated) {
  const auto source = TRY(open_database_read_only(database));
  // The isolated copies are read back at once and removed: the disk need not keep them.
  auto restored = TRY(create_copy_file(isolated / kDatabaseFileName));
  TRY(copy_database(source.get(), restored.get(), true, Durability::scratch));
  if (TRY(verify_database_file(restored.get())) != manifest.state) {
    return std::unexpected("A restauração isolada não preservou o banco.");
  }
  return restored;
}

// The database steps of the isolated proof: the set's database verified read-only, and its
// isolated restore. Both only read the set and write only inside `isolated`, which is removed
// whatever the outcome, so the restore runs beside the set's own verification on its own
// thread and connection; the answer is still the first failure in step order.
std::expected<Connection, std::string> restore_database_in_isolation(const fs::path& folder, const Manifest& manifest,
                                                                     const fs::path& isolated) {
  const fs::path database = folder / kDatabaseFileName;
  std::expected<Connection, std::string> restored = std::unexpected(std::string());
  std::jthread restoring([&] { restored = restore_database_copy(database, manifest, isolated); });
  const auto verified = [&]() -> std::expected<void, std::string> {
    const auto examined = TRY(open_database_read_only(database));
    if (TRY(verify_database_file(examined.get())) != manifest.state) {
      return std::unexpected("O estado SQLite não corresponde ao manifesto.");
    }
    return {};
  }();
  restoring.join();
  TRY(verified);
  return restored;
}

// The checks after the validation folder exists (steps that use it); connections close on return.
// The photo copy needs nothing of the database steps, so it runs beside them on its own
// thread; the answer is still the first failure in step order (database, photos, references).
std::expected<void, std::string> prove_in_isolation(const fs::path& folder, const Manifest& manifest,
                                                    const fs::path& isolated) {
  std::expected<void, std::string> photos;
  std::jthread copying([&] {
    photos = verify_media_copy(folder / kMediaFolderName, isolated / kMediaFolderName, manifest.media,
                               Durability::scratch);
  });
  auto restored = restore_database_in_isolation(folder, manifest, isolated);
  copying.join();
  if (!restored) return std::unexpected(std::move(restored.error()));
  TRY(photos);
  if (TRY(verify_referenced_photos(restored->get(), manifest.media)) != manifest.referenced_photos) {
    return std::unexpected("Referências de fotografias diferentes do manifesto.");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_backup_source(std::string_view identifier) {
  if (identifier == kReleaseIdentifier || identifier == kDevelopmentIdentifier ||
      identifier.starts_with(kQaIdentifierPrefix)) {
    return {};
  }
  return std::unexpected(kSourceNotRecognised);
}

std::expected<void, std::string> reject_sqlite_sidecars(const fs::path& database) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    struct stat status {};
    const fs::path sidecar = database.native() + suffix;
    if (::lstat(sidecar.c_str(), &status) == 0) {
      return std::unexpected("O backup selecionado contém sidecars SQLite; use uma cópia independente validada.");
    }
    if (errno != ENOENT) return std::unexpected(system_error_text(errno));
  }
  return {};
}

std::expected<Manifest, std::string> read_selected_backup(const fs::path& folder, std::string_view identifier,
                                                          const fs::path& validation_root) {
  TRY(reject_links(folder));
  TRY(reject_links(validation_root));
  std::error_code error;
  const fs::path root = fs::canonical(validation_root, error);
  if (error) return std::unexpected(storage_error(error, validation_root));
  const fs::path set = fs::canonical(folder, error);
  if (error) return std::unexpected(storage_error(error, folder));
  if (path_is_within(root, set)) return std::unexpected("A validação temporária deve ficar fora do backup selecionado.");

  const fs::path manifest_path = folder / kManifestFileName;
  TRY(reject_links(manifest_path));
  const auto file = TRY(RegularFile::open(manifest_path));
  if (file.size() > kManifestLimit) return std::unexpected("Manifesto excessivo.");
  std::string bytes(file.size(), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.descriptor(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(storage_error(errno, manifest_path));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);

  auto manifest = parse_manifest(bytes);
  if (!manifest) return std::unexpected("Manifesto de backup inválido ou formato não suportado.");
  if (manifest->format != kManifestFormat || manifest->format_version != kManifestFormatVersion ||
      manifest->source_identifier != identifier || manifest->integrity != "ok" ||
      manifest->foreign_key_violations != 0 || !manifest->isolated_restore_verified) {
    return std::unexpected("Formato/origem de backup incompatível. Nenhum dado foi restaurado.");
  }
  TRY(check_backup_source(manifest->source_identifier));
  if (!parse_record_id(manifest->backup_id)) return std::unexpected("UUID de backup inválido.");
  if (!parse_record_id(manifest->installation_id)) return std::unexpected("UUID da instalação de origem inválido.");
  TRY(verify_backup_set(folder, *manifest, validation_root));
  return std::move(*manifest);
}

std::expected<void, std::string> verify_backup_set(const fs::path& folder, const Manifest& manifest,
                                                   const fs::path& validation_root) {
  TRY(reject_links(folder));
  const fs::path database = folder / kDatabaseFileName;
  TRY(reject_sqlite_sidecars(database));
  if (manifest.database.path != kDatabaseFileName) return std::unexpected(kDatabaseMismatch);
  // Names, kinds and sizes are compared before any file is read whole, so that a set that
  // differs there (a stray file of gigabytes among the photos) is refused at once; the
  // sentences and their order stay those of the full comparisons.
  if (struct stat status {}; ::lstat(database.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                             static_cast<std::uint64_t>(status.st_size) != manifest.database.bytes) {
    return std::unexpected(kDatabaseMismatch);
  }
  if (TRY(require_regular_file(database, kDatabaseFileName)) != manifest.database) {
    return std::unexpected(kDatabaseMismatch);
  }
  const fs::path media = folder / kMediaFolderName;
  if (const auto shape = scan_media_shape(media); shape && differs_in_shape(*shape, manifest.media)) {
    return std::unexpected(kMediaMismatch);
  }
  if (TRY(scan_media_tree(media)) != manifest.media) return std::unexpected(kMediaMismatch);

  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::unexpected(storage_error(error, folder));
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(storage_error(error, folder));
    const std::string name = entries->path().filename().native();
    if (name != kManifestFileName && name != kDatabaseFileName && name != kMediaFolderName) {
      return std::unexpected("O conjunto contém arquivos inesperados fora da mídia.");
    }
  }

  const fs::path isolated = TRY(create_validation_folder(validation_root));
  const auto proved = [&]() -> std::expected<void, std::string> {
    TRY(prove_in_isolation(folder, manifest, isolated));
    const bool database_same = TRY(require_regular_file(database, kDatabaseFileName)) == manifest.database;
    const bool media_same = TRY(scan_media_tree(folder / kMediaFolderName)) == manifest.media;
    if (!database_same || !media_same) {
      return std::unexpected("O backup mudou durante a validação; procedimento interrompido.");
    }
    return {};
  }();
  if (!proved) {
    (void)remove_folder_tree(isolated);
    return proved;
  }
  return remove_folder_tree(isolated);
}

}  // namespace velno::maintenance
