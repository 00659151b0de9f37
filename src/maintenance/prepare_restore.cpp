// Restore preparation and cancellation (see prepare_restore.hpp).
#include "maintenance/prepare_restore.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "db/database.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/crash_points.hpp"
#include "maintenance/database_copy.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/folder_removal.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/table_state.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// Answered by prepare_restore_backup and by the handle-taking cancel_pending_restore when the
// database path has no parent folder, before anything is read or written.
constexpr auto kDataFolderInvalid = "Pasta de dados inválida.";
// cancellable_restore answers this one sentence both when the marker belongs to another identifier
// and when the live identity no longer matches the plan, so the caller cannot tell the two apart.
constexpr auto kCancelBlocked = "A recuperação já começou ou a origem não corresponde. Cancelamento bloqueado.";
constexpr auto kPageSizeDiffers =
    "O backup usa um tamanho de página SQLite diferente do banco atual e não pode ser restaurado sobre ele.";

// Copies the chosen set's database into the staging folder and proves the copy, read-only,
// equal to the set's recorded state before anything (migrations, triggers) runs on it. The
// live file takes the copy page by page at start-up, which SQLite refuses into a WAL database
// of another page size: that is refused here, before anything is pending.
std::expected<void, std::string> stage_database(const fs::path& chosen, const fs::path& staged,
                                                const Manifest& manifest, sqlite3* live) {
  {
    // The source and the copy's handles end with this inner block, before the staged file is
    // opened again below to be examined on its own.
    const auto source = TRY(open_database_read_only(chosen / kDatabaseFileName));
    const int source_pages = TRY(read_pragma_integer(source.get(), "PRAGMA page_size"));
    // The page sizes are compared before create_copy_file, so a set made with 8192-byte pages is
    // refused against a live file with 4096-byte pages without any copy being written.
    if (source_pages != TRY(read_pragma_integer(live, "PRAGMA page_size"))) return std::unexpected(kPageSizeDiffers);
    const auto destination = TRY(create_copy_file(staged));
    TRY(copy_database(source.get(), destination.get(), true));
  }
  const auto examined = TRY(open_database_read_only(staged));
  // The staged copy is compared with the state the set's manifest recorded, not with its source
  // file, so a set changed since its manifest was written is refused here.
  if (TRY(verify_database_file(examined.get())) != manifest.state) {
    return std::unexpected("A cópia preparada do banco mudou. Recuperação bloqueada.");
  }
  return {};
}

// Steps on the staged copy once it has been migrated: table states, identity, verification,
// photos, back to a rollback journal. Answers the after state.
std::expected<SqlState, std::string> finish_staged_database(const fs::path& staged, const Manifest& manifest,
                                                            const std::string& installation_id,
                                                            const std::string& token) {
  // Unlike stage_database's read-only open, this goes through the application's own opening, so
  // every check below runs on the file as the application will use it.
  auto opened = TRY(db::open_database(staged));
  auto guard = db::acquire_database(opened);
  sqlite3* connection = guard->connection();
  // Table states are compared before the update below rewrites app_maintenance, which would
  // otherwise differ from the recorded state.
  TRY(compare_table_states(connection, manifest.state));
  {
    // The staged copy takes the live installation_id and the new token; cancellable_restore later
    // expects the live restore_token to still be the plan's previous_token, which a database
    // carrying this token no longer has.
    StatementHandle update;
    if (sqlite3_prepare_v2(connection, "UPDATE app_maintenance SET installation_id=?1,restore_token=?2 WHERE id=1",
                           -1, &update.statement, nullptr) != SQLITE_OK ||
        sqlite3_bind_text(update.statement, 1, installation_id.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_bind_text(update.statement, 2, token.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(update.statement) != SQLITE_DONE) {
      return std::unexpected(sqlite_copy_error(connection));
    }
  }
  // Computed after the identity update, so the plan's after state already includes this
  // installation's id and the token.
  SqlState after = TRY(verify_database_file(connection));
  // The photos are checked against the chosen set's recorded tree, the same tree verify_media_copy
  // has already proved the staged folder equal to.
  TRY(verify_referenced_photos(connection, manifest.media));
  StatementHandle mode;
  if (sqlite3_prepare_v2(connection, "PRAGMA journal_mode=DELETE", -1, &mode.statement, nullptr) != SQLITE_OK ||
      sqlite3_step(mode.statement) != SQLITE_ROW) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  const auto* text = sqlite3_column_text(mode.statement, 0);
  if (!text || std::string_view(reinterpret_cast<const char*>(text)) != "delete") {
    return std::unexpected("Não foi possível fechar a cópia preparada.");
  }
  return after;
}

}  // namespace

std::expected<RestoreStatus, std::string> prepare_restore_backup(db::DatabaseGuard& database,
                                                                 const RestoreRequest& request) {
  const fs::path data_folder = database.path().parent_path();
  if (data_folder.empty()) return std::unexpected(kDataFolderInvalid);
  // Only one restore can be prepared at a time; the existing one must first be cancelled or
  // applied.
  if (is_restore_pending(data_folder)) {
    return std::unexpected("Já existe uma restauração preparada. Cancele ou reabra o aplicativo.");
  }
  const fs::path destination =
      TRY(check_backup_destination(request.safety_destination, data_folder, request.installation_folder));
  // The chosen set is read again just before the plan is written, so a set that changes during
  // preparation is still caught.
  const Manifest chosen = TRY(read_selected_backup(request.chosen, request.identifier, destination));
  const MaintenanceIdentity live = TRY(read_maintenance_identity(database.connection()));
  // A set of another installation is taken only with the explicit flag in the request.
  if (chosen.installation_id != live.installation_id && !request.allow_other_installation) {
    return std::unexpected(
        "O backup pertence a outra instalação. Confirme explicitamente a origem antes de preparar.");
  }
  // The safety set of the current data is complete before anything is staged, and the cleanup
  // below removes only the staging folder, so it survives every later failure.
  const BackupSummary safety = TRY(create_complete_backup(
      database, destination, BackupOrigin{request.identifier, request.app_version, request.installation_folder}));
  crash_point("prepare.safety_backup");

  const std::string token = new_record_id();
  const fs::path staging = TRY(staging_folder_path(data_folder, token));
  // mkdir fails on an existing entry, so a leftover folder of the same name is never reused; the
  // data folder is then flushed so the new entry lasts.
  if (::mkdir(staging.c_str(), 0700) != 0) return std::unexpected(storage_error(errno, staging));
  flush_folder(data_folder);
  // Steps 10 to 23: the staged copies, the plan and the marker.
  const auto staged_and_marked = [&]() -> std::expected<void, std::string> {
    const fs::path staged = staging / kDatabaseFileName;
    TRY(stage_database(request.chosen, staged, chosen, database.connection()));
    crash_point("prepare.staged_database");
    TRY(verify_media_copy(request.chosen / kMediaFolderName, staging / kMediaFolderName, chosen.media));
    crash_point("prepare.staged_media");
    // The staged database takes the live identity, not the chosen set's, so the restored data
    // still belongs to this installation.
    SqlState after = TRY(finish_staged_database(staged, chosen, live.installation_id, token));
    TRY(reject_sqlite_sidecars(staged));

    // before and before_media come from the safety set, and previous_token is the live
    // restore_token that cancellation compares against later.
    RestorePlan plan{
        .format_version = 1,
        .token = token,
        .identifier = std::string(request.identifier),
        .installation_id = live.installation_id,
        .previous_token = live.restore_token,
        .created_at = generated_at_now(),
        .safety_backup = safety.directory,
        .safety_manifest_sha256 = safety.manifest_sha256,
        .before = safety.manifest.state,
        .before_media = safety.manifest.media,
        .after = std::move(after),
        .after_media = chosen.media,
        .staged_database = TRY(require_regular_file(staged, kDatabaseFileName)),
    };
    // Only a failure matters here; the manifest read again is discarded.
    TRY(read_selected_backup(request.chosen, request.identifier, destination));
    // The plan is written into the staging folder first and as the pending marker last, so until
    // the marker exists nothing is pending.
    TRY(write_restore_plan_file(staging / kPlanFileName, plan));
    crash_point("prepare.staging_plan");
    TRY(write_restore_plan_file(data_folder / kRestorePendingMarker, plan));
    crash_point("prepare.marker");
    return {};
  };
  // The cleanup's result is ignored, so the caller always receives the staging step's own error.
  if (auto done = staged_and_marked(); !done) {
    // Nothing is pending, so nothing will ever read this staging folder.
    (void)remove_folder_tree(staging);
    return std::unexpected(std::move(done.error()));
  }
  // The status reports the chosen set's schema version next to the application's current one.
  return RestoreStatus{token, safety.directory, chosen.created_at, chosen.state.schema_version, db::kSchemaVersion};
}

// Reads only: the identifier and the live identity (installation_id and restore_token, a missing
// token matching only a missing one) must still be the plan's.
std::expected<RestorePlan, std::string> cancellable_restore(const fs::path& data_folder, sqlite3* live,
                                                            std::string_view identifier) {
  RestorePlan plan = TRY(read_restore_plan_file(data_folder / kRestorePendingMarker));
  if (plan.identifier != identifier) return std::unexpected(kCancelBlocked);
  const MaintenanceIdentity identity = TRY(read_maintenance_identity(live));
  if (plan.installation_id != identity.installation_id || plan.previous_token != identity.restore_token) {
    return std::unexpected(kCancelBlocked);
  }
  return plan;
}

std::expected<void, std::string> cancel_pending_restore(const fs::path& data_folder, sqlite3* live,
                                                        std::string_view identifier) {
  const RestorePlan plan = TRY(cancellable_restore(data_folder, live, identifier));
  // The marker is archived first; if that fails, nothing has changed and the staging folder stays.
  // The removal's own failure is ignored.
  TRY(archive_pending_marker(data_folder, "cancelled"));
  // Cancelled: no state reads the staging folder any more.
  (void)remove_folder_tree(TRY(staging_folder_path(data_folder, plan.token)));
  return {};
}

// The data folder is taken as the parent of the locked database's path.
std::expected<void, std::string> cancel_pending_restore(db::DatabaseGuard& database, std::string_view identifier) {
  const fs::path data_folder = database.path().parent_path();
  if (data_folder.empty()) return std::unexpected(kDataFolderInvalid);
  return cancel_pending_restore(data_folder, database.connection(), identifier);
}

}  // namespace velno::maintenance
