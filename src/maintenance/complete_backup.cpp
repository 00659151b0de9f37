// Complete backup creation (see complete_backup.hpp).
#include "maintenance/complete_backup.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/crash_points.hpp"
#include "maintenance/database_copy.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/folder_removal.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/safe_files.hpp"
#include "platform/environment.hpp"
#include "platform/storage_guard.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// The user's data, configuration and cache homes (XDG rules: an absolute variable, else the
// default under $HOME), the Linux places of an application's own files.
std::vector<fs::path> application_homes() {
  // For each of the three variables an absolute value wins; an unset or relative value falls back
  // to $HOME joined with the default, and that home is left out when HOME is itself unset or
  // relative, so the list holds zero to three paths. Example: XDG_CONFIG_HOME="cfg" and
  // HOME="/home/u" give "/home/u/.config".
  std::vector<fs::path> homes;
  const auto home = platform::process_environment("HOME");
  for (const auto& [variable, fallback] : {std::pair{"XDG_DATA_HOME", ".local/share"},
                                           std::pair{"XDG_CONFIG_HOME", ".config"},
                                           std::pair{"XDG_CACHE_HOME", ".cache"}}) {
    const auto value = platform::process_environment(variable);
    if (value && value->starts_with('/')) {
      homes.emplace_back(*value);
    } else if (home && home->starts_with('/')) {
      homes.push_back(fs::path(*home) / fallback);
    }
  }
  return homes;
}

// The canonical form of a folder that may not exist yet (its existing part resolved).
std::expected<fs::path, std::string> resolved(const fs::path& folder) {
  std::error_code error;
  // weakly_canonical resolves the part that exists and appends the rest as written, so a home not
  // yet created still compares like for like with the canonical destination; any error becomes the
  // storage sentence for that folder.
  auto path = fs::weakly_canonical(folder, error);
  if (error) return std::unexpected(storage_error(error, folder));
  return path;
}

// "BEGIN DEFERRED" on the live connection, rolled back when dropped uncommitted.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* connection) : connection_(connection) {}
  // Rolls back only while a transaction is open, so any early return between begin and commit
  // still ends the read and releases the snapshot; after a commit nothing is sent.
  ~ReadTransaction() {
    if (open_) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  std::expected<void, std::string> begin() {
    // Inside one transaction every read on this connection sees the same committed content, which
    // is what lets the verification, the id and the page copy agree.
    if (sqlite3_exec(connection_, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(sqlite_copy_error(connection_));
    }
    open_ = true;
    return {};
  }
  std::expected<void, std::string> commit() {
    if (sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(std::string(sqlite3_errmsg(connection_)));
    }
    open_ = false;
    return {};
  }

 private:
  sqlite3* connection_;
  bool open_ = false;
};

std::expected<std::string, std::string> read_live_installation_id(sqlite3* connection) {
  StatementHandle row;
  // A missing row and a non-TEXT value (NULL, say) both give "installation_id ausente"; only a
  // failing step reports the connection's own message.
  if (sqlite3_prepare_v2(connection, "SELECT installation_id FROM app_maintenance WHERE id=1", -1, &row.statement,
                         nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  sqlite3_stmt* raw = row.statement;
  const int rc = sqlite3_step(raw);
  if (rc == SQLITE_ROW && sqlite3_column_type(raw, 0) == SQLITE_TEXT) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
  }
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return std::unexpected(sqlite_copy_error("installation_id ausente"));
  return std::unexpected(sqlite_copy_error(connection));
}

// Steps 7 to 14: the live state, the installation id and the verified copy, all from one
// snapshot of the live database.
struct DatabaseCopy {
  // The verified state of the live database, which the copy's own verified state must equal.
  SqlState state;
  std::string installation_id;
};
std::expected<DatabaseCopy, std::string> copy_live_database(sqlite3* live, const fs::path& target) {
  ReadTransaction transaction(live);
  // The transaction starts before the verification, so the state, the id and the copied pages all
  // come from one snapshot even if another writer commits meanwhile.
  TRY(transaction.begin());
  DatabaseCopy copy;
  copy.state = TRY(verify_database_file(live));
  copy.installation_id = TRY(read_live_installation_id(live));
  {
    // The destination's scope ends with this block, before the folder is flushed and the read
    // transaction committed.
    const auto destination = TRY(create_copy_file(target));
    // With to_rollback_journal the copy ends in journal mode DELETE, a single file that
    // open_database_read_only accepts later (it refuses a WAL header).
    TRY(copy_database(live, destination.get(), true));
    // The copy is run through the same verification as the live database; any difference in the
    // state means the pages copied are not the snapshot that was verified.
    if (TRY(verify_database_file(destination.get())) != copy.state) {
      return std::unexpected("A cópia SQLite não preservou o snapshot de origem.");
    }
  }
  flush_folder(target.parent_path());
  // Committed only after the copy is verified and its folder flushed; a failure before this leaves
  // the rollback to ReadTransaction.
  TRY(transaction.commit());
  return copy;
}

// The photo rows of the copy, each found in the tree taken before the photo copy.
std::expected<std::uint64_t, std::string> count_referenced_photos(const fs::path& copy, const MediaTree& tree) {
  // The count is taken from the copy, not the live database, so it describes the rows that
  // actually went into the set.
  const auto examined = TRY(open_database_read_only(copy));
  return verify_referenced_photos(examined.get(), tree);
}

// Steps 6 to 15 into the new, empty set folder `set`.
std::expected<BackupSummary, std::string> fill_set(sqlite3* live, const fs::path& data_folder, const fs::path& set,
                                                   const fs::path& destination, const BackupOrigin& origin,
                                                   const std::string& backup_id) {
  const fs::path photos = data_folder / kMediaFolderName;
  // The photo tree is scanned before the database copy, the photos are copied and checked against
  // that scan, and a second scan must match the first; a photo added or removed meanwhile fails
  // the set rather than leave rows and files that disagree.
  const MediaTree before = TRY(scan_media_tree(photos));
  const fs::path copy_path = set / kDatabaseFileName;
  const auto copy = TRY(copy_live_database(live, copy_path));
  // Each crash point marks a stage at which the crash harness may kill the process.
  crash_point("backup.database_copied");
  TRY(verify_media_copy(photos, set / kMediaFolderName, before));
  crash_point("backup.media_copied");
  if (TRY(scan_media_tree(photos)) != before) return std::unexpected("A pasta de fotografias mudou durante o backup.");
  const std::uint64_t referenced = TRY(count_referenced_photos(copy_path, before));

  // The integrity "ok" and the zero foreign-key violations hold because verify_database_file
  // already succeeded on the copy, and it fails on anything but "ok" or on any foreign-key row.
  Manifest manifest{
      .format = kManifestFormat,
      .format_version = kManifestFormatVersion,
      .backup_id = backup_id,
      .created_at = generated_at_now(),
      .app_version = std::string(origin.app_version),
      .sqlite_version = sqlite3_libversion(),
      .source_identifier = std::string(origin.identifier),
      .installation_id = copy.installation_id,
      .database = TRY(require_regular_file(copy_path, kDatabaseFileName)),
      .state = copy.state,
      .media = before,
      .integrity = "ok",
      .foreign_key_violations = 0,
      .referenced_photos = referenced,
      .isolated_restore_verified = true,
  };
  // The set is validated before the manifest exists, so a set that fails never carries one;
  // check_backup_destination takes any folder with that file, at any level, for a backup.
  TRY(verify_backup_set(set, manifest, destination));
  const fs::path manifest_path = set / kManifestFileName;
  TRY(write_manifest_file(manifest_path, manifest));
  crash_point("backup.manifest_written");
  // The digest is of the manifest file as written to disk, not of the in-memory record.
  auto digest = TRY(hash_file_sha256(manifest_path));
  return BackupSummary{set.string(), std::move(digest), std::move(manifest)};
}

}  // namespace

std::expected<fs::path, std::string> check_backup_destination(const fs::path& destination, const fs::path& data_folder,
                                                              const std::optional<fs::path>& installation_folder) {
  // Links are refused before canonicalisation, since fs::canonical would follow them silently.
  TRY(reject_links(destination));
  std::error_code error;
  const fs::path canonical = fs::canonical(destination, error);
  if (error) return std::unexpected(storage_error(error, destination));
  if (!fs::is_directory(canonical, error)) return std::unexpected("Escolha uma pasta existente para guardar o backup.");
  // Walks from the destination up to the root, the root being the level whose parent is itself.
  // Example: for /m/VELNO-Backup-x/sub, "sub" is checked, then "VELNO-Backup-x", whose manifest
  // refuses the choice.
  for (fs::path level = canonical;; level = level.parent_path()) {
    struct stat status {};
    // stat succeeds for any entry it can reach under that name, so not only a regular manifest
    // file refuses the folder.
    if (::stat((level / kManifestFileName).c_str(), &status) == 0) {
      return std::unexpected("Escolha uma pasta fora dos backups existentes; eles serão preservados integralmente.");
    }
    if (level == level.parent_path()) break;
  }
  const auto identity = TRY(platform::check_storage_identity(canonical));
  TRY(platform::reject_virtualized_storage(identity.physical_path));
  for (const auto& home : application_homes()) {
    // A home whose resolution fails makes the whole check fail, not just skip that home.
    if (path_is_within(canonical, TRY(resolved(home)))) return std::unexpected(kOutsideDataFolder);
  }
  if (path_is_within(canonical, TRY(resolved(data_folder)))) return std::unexpected(kOutsideDataFolder);
  if (installation_folder && path_is_within(canonical, TRY(resolved(*installation_folder)))) {
    return std::unexpected("O backup deve ficar fora da pasta de instalação.");
  }
  return canonical;
}

std::expected<BackupSummary, std::string> create_complete_backup(db::DatabaseGuard& database,
                                                                 const fs::path& destination,
                                                                 const BackupOrigin& origin) {
  TRY(check_backup_source(origin.identifier));
  // The data folder is the database file's parent; a bare file name has an empty parent and is
  // refused.
  const fs::path data_folder = database.path().parent_path();
  if (data_folder.empty()) return std::unexpected("Pasta de dados inválida.");
  const fs::path canonical = TRY(check_backup_destination(destination, data_folder, origin.installation_folder));

  const std::string backup_id = new_record_id();
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The record id after the stamp keeps two backups started in the same second apart; the time is
  // floored to whole seconds.
  const fs::path set = canonical / ("VELNO-Backup-" + format_local_folder_stamp(now) + "-" + backup_id);
  // mkdir fails when the name already exists, so an existing folder is never filled; mode 0700
  // leaves the set to its owner.
  if (::mkdir(set.c_str(), 0700) != 0) return std::unexpected(storage_error(errno, set));
  // The destination is flushed so that the new set's entry is durable before anything is written
  // into it.
  flush_folder(canonical);
  auto summary = fill_set(database.connection(), data_folder, set, canonical, origin, backup_id);
  // A set that failed is no set: what it holds so far goes, so that no folder without its
  // manifest is left to be taken for a backup (a full destination, an unplugged drive).
  if (!summary) (void)remove_folder_tree(set);
  return summary;
}

}  // namespace velno::maintenance
