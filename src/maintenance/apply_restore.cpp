// Applying a prepared restore at start-up (see apply_restore.hpp).
#include "maintenance/apply_restore.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "db/database.hpp"
#include "db/hardening.hpp"
#include "db/sql_functions.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/crash_points.hpp"
#include "maintenance/database_copy.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/folder_removal.hpp"
#include "maintenance/left_over_copies.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/prepare_restore.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// exchange_media returns kMediaChanged when the live folder no longer matches the plan's before
// state, and kMediaAmbiguous when the moved-aside folder and the live folder cannot be matched to
// one resumable state.
constexpr auto kMediaChanged = "Mídia mudou durante a recuperação. Operação interrompida.";
constexpr auto kMediaAmbiguous = "Mídia intermediária ambígua. Preserve os arquivos e solicite suporte.";

// Present when the entry's attributes can be read, links followed.
bool present(const fs::path& path) {
  // stat follows links, so a dangling link counts as absent; any stat failure, not only a missing
  // entry, counts as absent.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// The live file examined without writing: it is normally in WAL mode, which the examination
// connection of backup sets refuses, so it is opened like the application opens it (never
// created) but hardened and query-only.
std::expected<Connection, std::string> open_live_for_examination(const fs::path& path) {
  TRY(reject_links(path));
  sqlite3* raw = nullptr;
  // The Connection takes the handle before rc is checked, because SQLite may hand back a handle
  // even on failure. That handle carries the error message and still has to be closed. Without
  // SQLITE_OPEN_CREATE, a missing file fails instead of being created.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_copy_error(raw));
  TRY(db::harden_connection(raw));
  if (sqlite3_busy_timeout(raw, 5000) != SQLITE_OK ||
      sqlite3_exec(raw, "PRAGMA query_only=ON;PRAGMA trusted_schema=OFF;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(raw));
  }
  return connection;
}

// The connection that replaces the live content: the file locked exclusively from the probe
// until the connection closes, so no other process reads or writes it meanwhile.
std::expected<Connection, std::string> open_writing_connection(const fs::path& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_copy_error(raw));
  TRY(db::register_sql_functions(raw));
  // When another process holds the file, the exclusive probe gives up after 750 ms and the apply
  // ends with SQLite's error instead of waiting.
  if (sqlite3_busy_timeout(raw, 750) != SQLITE_OK ||
      sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL; BEGIN EXCLUSIVE; ROLLBACK;", nullptr,
                   nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(raw));
  }
  return connection;
}

enum class Identity { not_replaced, replaced, foreign };

// A token equal to previous_token means the copy has not happened yet. One equal to the plan's
// token means an earlier start already copied. Another installation or any other token is foreign.
Identity classify(const MaintenanceIdentity& identity, const RestorePlan& plan) {
  if (identity.installation_id == plan.installation_id && identity.restore_token == plan.previous_token) {
    return Identity::not_replaced;
  }
  if (identity.installation_id == plan.installation_id && identity.restore_token == plan.token) {
    return Identity::replaced;
  }
  return Identity::foreign;
}

// Puts the plan's photo folder in place of the live one by whole-folder renames, resuming
// from whatever an interrupted start left.
std::expected<void, std::string> exchange_media(const fs::path& data_folder, const fs::path& staging,
                                                const RestorePlan& plan) {
  // An interrupted exchange can leave the live, moved-aside and ready folders in any mix; each
  // branch below recognises one of these states, so a start after any crash point resumes instead
  // of repeating a move.
  const fs::path live = data_folder / kMediaFolderName;
  const fs::path before = data_folder / (std::string(kMediaBeforePrefix) + plan.token);
  const fs::path ready = data_folder / (std::string(kMediaReadyPrefix) + plan.token);
  const MediaTree current = TRY(scan_media_tree(live));
  // The live photos already match the restore, as after a start cut short past the last rename.
  if (current == plan.after_media) return {};
  if (!present(before)) {
    // Scanned again right before the move: what is moved aside is what the plan recorded.
    const MediaTree again = TRY(scan_media_tree(live));
    if (again != plan.before_media) return std::unexpected(kMediaChanged);
    if (again.present) {
      TRY(rename_without_replace(live, before));
      crash_point("apply.media_before");
    }
  } else if (present(live) || TRY(scan_media_tree(before)) != plan.before_media) {
    return std::unexpected(kMediaAmbiguous);
  }
  // When the restore has no photo folder, moving the old one aside is the whole exchange.
  if (!plan.after_media.present) return {};
  if (present(ready) && TRY(scan_media_tree(ready)) != plan.after_media) {
    // Moved aside first, so that a removal cut short never leaves a half folder under the
    // ready name; once aside, no state reads it.
    const fs::path incomplete = data_folder / (std::string(kMediaIncompletePrefix) + new_record_id());
    TRY(rename_without_replace(ready, incomplete));
    (void)remove_folder_tree(incomplete);
  }
  // The ready folder is built from staging and checked against after_media. The data folder is
  // then flushed before the crash point, so the copy is recorded before the rename that makes it
  // live.
  if (!present(ready)) {
    TRY(verify_media_copy(staging / kMediaFolderName, ready, plan.after_media));
    flush_folder(data_folder);
    crash_point("apply.media_ready");
  }
  // This rename fails instead of overwriting if a live folder has appeared since the checks above.
  TRY(rename_without_replace(ready, live));
  crash_point("apply.media_live");
  return {};
}

// Steps 7 to 16 with the marker's plan.
std::expected<bool, std::string> apply_plan(const fs::path& data_folder, std::string_view identifier,
                                            const RestorePlan& plan) {
  // The writing connection keeps its exclusive lock across every later step, the media exchange
  // and completion record included, until the function returns.
  const fs::path staging = TRY(validate_restore_plan(data_folder, identifier, plan));
  const fs::path database = data_folder / kDatabaseFileName;
  const auto writing = TRY(open_writing_connection(database));
  const Identity identity = classify(TRY(read_maintenance_identity(writing.get())), plan);
  if (identity == Identity::foreign) return std::unexpected("Identidade do banco mudou. Recuperação bloqueada.");
  // Before anything is overwritten, the live database and photos must still equal the plan's
  // before state, which the safety backup was checked to hold.
  if (identity == Identity::not_replaced) {
    if (TRY(verify_database_file(writing.get())) != plan.before ||
        TRY(scan_media_tree(data_folder / kMediaFolderName)) != plan.before_media) {
      return std::unexpected(
          "Dados alterados após o backup de segurança. Recuperação interrompida antes de substituir o banco.");
    }
    const auto staged = TRY(open_database_read_only(staging / kDatabaseFileName));
    crash_point("apply.before_copy");
    TRY(copy_database(staged.get(), writing.get(), false));
    crash_point("apply.database_copied");
  }
  // Both branches meet here. On a resumed start this proves nothing has written to the restored
  // database since its copy.
  if (TRY(verify_database_file(writing.get())) != plan.after) {
    return std::unexpected("Banco mudou após o commit da recuperação. Nenhuma nova gravação será sobreposta.");
  }
  TRY(exchange_media(data_folder, staging, plan));
  // The restored photos are in place: every later state finds nothing to exchange, so the
  // previous photos (kept in the safety backup) are no longer needed here.
  (void)remove_folder_tree(data_folder / (std::string(kMediaBeforePrefix) + plan.token));
  if (TRY(scan_media_tree(data_folder / kMediaFolderName)) != plan.after_media) {
    return std::unexpected("Mídia final não corresponde à recuperação.");
  }
  // Every photo the restored database refers to must exist in the restored photo tree.
  TRY(verify_referenced_photos(writing.get(), plan.after_media));
  const Completion record{plan.token, plan.installation_id, std::string(identifier), generated_at_now()};
  const fs::path completion = TRY(completion_record_path(data_folder, plan.token));
  // The completion record is written before the marker is archived. A crash between the two leaves
  // a pending marker with a completion record, which apply_or_find_complete recognises and only
  // archives.
  TRY(write_restore_completion_file(completion, record));
  crash_point("apply.completion");
  TRY(archive_pending_marker(data_folder, "applied"));
  return true;
}

}  // namespace

// The checks run from the cheapest to the costliest, and any mismatch returns before anything is
// replaced. They cover the plan's format, identifier and schema version; the plan copy in staging;
// the staged database file, its content state and identity; the staged photos; and the safety
// backup's manifest and recorded state. The staging folder's path is returned.
std::expected<fs::path, std::string> validate_restore_plan(const fs::path& data_folder, std::string_view identifier,
                                                           const RestorePlan& plan) {
  if (plan.format_version != 1 || plan.identifier != identifier || plan.after.schema_version != db::kSchemaVersion) {
    return std::unexpected("Plano incompatível com esta instalação/versão. Nenhum banco foi substituído.");
  }
  TRY(check_backup_source(identifier));
  TRY(check_recovery_identifier(plan.installation_id));
  const fs::path staging = TRY(staging_folder_path(data_folder, plan.token));
  TRY(reject_links(staging));
  if (TRY(read_restore_plan_file(staging / kPlanFileName)) != plan) {
    return std::unexpected("As cópias do plano de recuperação divergem.");
  }
  const fs::path staged = staging / kDatabaseFileName;
  if (plan.staged_database.path != kDatabaseFileName ||
      TRY(require_regular_file(staged, kDatabaseFileName)) != plan.staged_database) {
    return std::unexpected("A cópia preparada do banco mudou. Recuperação bloqueada.");
  }
  TRY(reject_sqlite_sidecars(staged));
  if (TRY(scan_media_tree(staging / kMediaFolderName)) != plan.after_media) {
    return std::unexpected("Mídia preparada diferente do plano.");
  }
  {
    // The examination connection closes at the end of this block, before the safety backup is
    // read.
    const auto examined = TRY(open_database_read_only(staged));
    const SqlState state = TRY(verify_database_file(examined.get()));
    const MaintenanceIdentity identity = TRY(read_maintenance_identity(examined.get()));
    if (state != plan.after || identity != MaintenanceIdentity{plan.installation_id, plan.token}) {
      return std::unexpected("Estado da cópia preparada diferente do plano.");
    }
    TRY(verify_referenced_photos(examined.get(), plan.after_media));
  }
  const fs::path safety = plan.safety_backup;
  if (TRY(hash_file_sha256(safety / kManifestFileName)) != plan.safety_manifest_sha256) {
    return std::unexpected("O backup de segurança mudou. Recuperação bloqueada.");
  }
  const Manifest manifest = TRY(read_selected_backup(safety, identifier, data_folder));
  if (manifest.state != plan.before || manifest.media != plan.before_media ||
      manifest.installation_id != plan.installation_id) {
    return std::unexpected("Backup de segurança não corresponde ao estado anterior.");
  }
  return staging;
}

namespace {

// Steps 1 to 16: the restore applied, found complete (true), or nothing to apply (false).
std::expected<bool, std::string> apply_or_find_complete(const fs::path& data_folder, std::string_view identifier) {
  TRY(check_backup_source(identifier));
  TRY(reject_links(data_folder));
  const fs::path database = data_folder / kDatabaseFileName;
  const fs::path marker = data_folder / kRestorePendingMarker;
  {
    struct stat status {};
    // A missing database with nothing pending means there is nothing to apply. With a restore
    // pending it is an error, since the restore never creates the target; any stat error other
    // than a missing file is reported.
    if (::stat(database.c_str(), &status) != 0) {
      if (errno != ENOENT) return std::unexpected(system_error_text(errno));
      if (is_restore_pending(data_folder)) {
        return std::unexpected("Banco destino ausente; recuperação não pode criar/substituir o destino.");
      }
      return false;
    }
  }
  std::optional<MaintenanceIdentity> identity;
  RestorePlan plan;
  {
    // Scoped to this block, this connection is closed before apply_plan opens the exclusive
    // writing connection on the same file.
    const auto examined = TRY(open_live_for_examination(database));
    const int version = TRY(read_pragma_integer(examined.get(), "PRAGMA user_version"));
    if (version < 0) return std::unexpected(db::kDatabaseVersionInvalid);
    if (version > db::kSchemaVersion) return std::unexpected("Banco mais recente. Atualize o aplicativo.");
    // Files from before schema version 13 carry no maintenance identity, so identity stays empty.
    if (version >= 13) identity = TRY(read_maintenance_identity(examined.get()));
    // With no marker but a restore token on the database and no completion record for it, an apply
    // was cut short. The marker is rewritten from the staging folder's plan copy so the apply can
    // resume.
    if (!is_restore_pending(data_folder)) {
      if (!identity || !identity->restore_token) return false;
      const std::string& token = *identity->restore_token;
      if (TRY(check_restore_completion(data_folder, token, identifier, identity->installation_id))) return false;
      const fs::path staging = TRY(staging_folder_path(data_folder, token));
      const RestorePlan staged = TRY(read_restore_plan_file(staging / kPlanFileName));
      if (staged.token != token) return std::unexpected("Plano de recuperação ausente/inconsistente.");
      TRY(write_restore_plan_file(marker, staged));
    }
    plan = TRY(read_restore_plan_file(marker));
  }
  if (plan.identifier != identifier) return std::unexpected("Recuperação pertence a outro aplicativo.");
  // The database is already replaced and its completion recorded, so only archiving the marker
  // remained.
  if (identity && classify(*identity, plan) == Identity::replaced &&
      TRY(check_restore_completion(data_folder, plan.token, identifier, plan.installation_id))) {
    TRY(archive_pending_marker(data_folder, "applied"));
    return true;
  }
  return apply_plan(data_folder, identifier, plan);
}

}  // namespace

std::optional<RestorePlan> cancellable_refused_restore(const fs::path& data_folder, std::string_view identifier) {
  const auto live = open_live_for_examination(data_folder / kDatabaseFileName);
  // Any failure to open the live database gives no plan instead of an error.
  if (!live) return std::nullopt;
  auto plan = cancellable_restore(data_folder, live->get(), identifier);
  if (!plan) return std::nullopt;
  return std::move(*plan);
}

std::expected<void, std::string> cancel_refused_restore(const fs::path& data_folder, std::string_view identifier) {
  const auto live = TRY(open_live_for_examination(data_folder / kDatabaseFileName));
  return cancel_pending_restore(data_folder, live.get(), identifier);
}

std::expected<bool, std::string> apply_pending_restore(const fs::path& data_folder, std::string_view identifier) {
  // On failure the left-over copies are kept, since a restore that is still pending may need its
  // staging or exchange folders on the next start.
  auto applied = apply_or_find_complete(data_folder, identifier);
  // Nothing is pending now (applied, found complete, or never prepared): no state can need a
  // staging or exchange folder, whether this start or a killed process left it.
  if (applied) remove_left_over_copies(data_folder);
  return applied;
}

}  // namespace velno::maintenance
