// The maintenance commands (see commands.hpp).
#include "maintenance/commands.hpp"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "common/ids.hpp"
#include "db/db_error.hpp"
#include "db/lock.hpp"
#include "db/statement.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/local_data_check.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/prepare_restore.hpp"
#include "maintenance/record_writer.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/session.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// Every failure to take the database lock is reported with this one sentence, whatever the lock's
// own error was.
constexpr auto kStorageUnavailable = "Armazenamento indisponível.";
// Answered when the maintenance session is already held, so two jobs cannot run their steps at the
// same time.
constexpr auto kMaintenanceUnavailable = "Manutenção indisponível.";

// Each job below takes this lock before it reads or changes the database. The lock's own error
// value is discarded.
std::expected<db::DatabaseGuard, std::string> lock_for_maintenance(db::Database& database) {
  auto guard = db::acquire_database(database);
  if (!guard) return std::unexpected(kStorageUnavailable);
  return std::move(*guard);
}

// The jobs refuse while a restore is prepared in the data folder.
std::expected<void, std::string> check_no_pending_restore(const db::DatabaseGuard& guard) {
  // The pending-restore marker is looked for in the folder that holds the database file. A bare
  // file name with no parent folder skips the check and passes.
  const fs::path folder = guard.path().parent_path();
  if (!folder.empty() && is_restore_pending(folder)) {
    return std::unexpected("Existe uma restauração preparada. Cancele ou feche e reabra antes de continuar.");
  }
  return {};
}

// The folder the user chose for `title`; none when the picker was cancelled.
std::expected<std::optional<fs::path>, std::string> choose_folder(bridge::AppHandle* app, const char* title,
                                                                  platform::FolderPurpose purpose) {
  // With no app handle there is no picker, so this counts as a cancelled choice: callers then
  // answer an empty result rather than an error.
  if (!app) return std::optional<fs::path>{};
  auto chosen = app->dialogs().pick_folder({title, purpose});
  // A cancelled picker passes through as an empty optional. Only a chosen folder given as a
  // relative path is refused.
  if (chosen && !chosen->is_absolute()) return std::unexpected("Pasta local inválida.");
  return chosen;
}

// The folder of the running executable.
std::expected<fs::path, std::string> installation_folder() {
  std::error_code error;
  // On Linux, /proc/self/exe links to the running executable. An unreadable link or an empty
  // target counts as an unidentified installation.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::unexpected("Instalação não identificada.");
  // This refuses a target with no folder above it, such as a root path whose parent is itself.
  if (!executable.has_parent_path() || executable.parent_path() == executable) {
    return std::unexpected("Pasta de instalação inválida.");
  }
  return executable.parent_path();
}

std::expected<std::string, std::string> read_installation_id(sqlite3* connection) {
  // Reads the single row with id 1. If no row exists, step answers false and the general database
  // failure is reported. Prepare and step errors become text through db_error_message.
  auto statement = TRY(map_error(db::Statement::prepare(connection, "SELECT installation_id FROM app_maintenance WHERE id=1"),
                                 db::db_error_message));
  if (!TRY(map_error(statement.step(), db::db_error_message))) {
    return std::unexpected(std::string(db::kGeneralDbFailure));
  }
  return statement.text(0);
}

// An absent app yields an empty view.
std::string_view identifier_of(const bridge::AppHandle* app) { return app ? app->identifier() : std::string_view(); }

// The manifest as a generic JSON value (its keys then sort like the rest of the answer).
nlohmann::json manifest_value(const Manifest& manifest) {
  // The manifest is written as JSON text and parsed back into a value, so it can sit inside the
  // JSON answer like any other field.
  ManifestWriter writer(false);
  writer.write(manifest);
  return nlohmann::json::parse(writer.take());
}

std::expected<bridge::RawJson, std::string> status_json(const RestoreStatus& status) {
  // The path is converted to JSON text before anything is written, so a path that cannot be
  // expressed fails here. raw() then inserts that text as it is, without quoting it again.
  const std::string folder = TRY(json_path_text(status.safety_backup));
  ManifestWriter writer(false);
  writer.object(false, [&] {
    writer.key("token"), writer.text(status.token);
    writer.key("safety_backup"), writer.raw(folder);
    writer.key("source_date"), writer.text(status.source_date);
    writer.key("source_schema"), writer.signed_number(status.source_schema);
    writer.key("target_schema"), writer.signed_number(status.target_schema);
  });
  return bridge::RawJson{writer.take()};
}

}  // namespace

std::expected<nlohmann::json, std::string> maintenance_status(bridge::AppHandle* app, db::Database& database) {
  // The lock stays held while the fields are gathered. A failure to read the installation id
  // inside the initializer returns early.
  auto guard = TRY(lock_for_maintenance(database));
  nlohmann::json status = {
      {"app_version", app ? app->version() : std::string_view()},
      {"sqlite_version", sqlite3_libversion()},
      {"schema_version", db::kSchemaVersion},
      {"identifier", app ? app->identifier() : std::string_view()},
      {"installation_id", TRY(read_installation_id(guard.connection()))},
      {"database_path", guard.path().string()},
  };
  const fs::path folder = guard.path().parent_path();
  // Unlike check_no_pending_restore, a database path with no parent folder is an error here rather
  // than a pass.
  if (folder.empty()) return std::unexpected("Pasta inválida.");
  status["pending"] = is_restore_pending(folder);
  return status;
}

std::expected<nlohmann::json, std::string> check_local_data_job(const bridge::JobContext& context) {
  const auto database = TRY(context.require<db::Database>("db"));
  auto guard = TRY(lock_for_maintenance(*database));
  TRY(check_no_pending_restore(guard));
  // The check runs while the guard is still held, and only when no restore is prepared.
  return check_local_data(guard);
}

std::expected<std::optional<bridge::RawJson>, std::string> create_complete_backup_job(
    const bridge::JobContext& context) {
  const auto session = TRY(context.require<Session>("session"));
  const auto database = TRY(context.require<db::Database>("db"));
  // The order is session guard, then picker, then database lock, so the database is not locked
  // while the folder dialog waits for the user.
  const auto held = SessionGuard::acquire(*session);
  if (!held) return std::unexpected(kMaintenanceUnavailable);
  const auto destination = TRY(choose_folder(context.app, "Escolher pasta externa para o backup",
                                             platform::FolderPurpose::backup_destination));
  if (!destination) return std::optional<bridge::RawJson>{};
  auto guard = TRY(lock_for_maintenance(*database));
  TRY(check_no_pending_restore(guard));
  // Without an app, the identifier and version are empty. The installation folder is still
  // required and can fail the job.
  const BackupOrigin origin{context.app ? context.app->identifier() : std::string_view(),
                            context.app ? context.app->version() : std::string_view(), TRY(installation_folder())};
  const auto summary = TRY(create_complete_backup(guard, *destination, origin));
  return bridge::RawJson{TRY(summary_json(summary))};
}

std::expected<std::optional<nlohmann::json>, std::string> select_restore_backup_job(
    const bridge::JobContext& context) {
  const auto session = TRY(context.require<Session>("session"));
  const auto database = TRY(context.require<db::Database>("db"));
  const auto held = SessionGuard::acquire(*session);
  if (!held) return std::unexpected(kMaintenanceUnavailable);
  // Any earlier selection is dropped first, so a cancelled or failed pick never leaves an older
  // token usable.
  session->selection.reset();
  const auto chosen = TRY(choose_folder(context.app, "Selecionar backup completo do VELNO Vezivud",
                                        platform::FolderPurpose::restore_source));
  if (!chosen) return std::optional<nlohmann::json>{};
  auto guard = TRY(lock_for_maintenance(*database));
  TRY(check_no_pending_restore(guard));
  std::error_code error;
  // Validation scratch space goes in the system temporary directory. read_selected_backup refuses
  // it if it lies inside the chosen set.
  const fs::path validation_root = fs::temp_directory_path(error);
  if (error) return std::unexpected(storage_error(error));
  const Manifest manifest = TRY(read_selected_backup(*chosen, identifier_of(context.app), validation_root));
  const std::string token = new_record_id();
  // The result is discarded. This only refuses, before any token is stored, a folder path that
  // cannot be written as JSON text.
  TRY(json_path_text(chosen->string()));  // the answer carries the folder as JSON text
  nlohmann::json selection = {
      {"selection_token", token},
      {"directory", chosen->string()},
      {"manifest", manifest_value(manifest)},
      {"other_installation", manifest.installation_id != TRY(read_installation_id(guard.connection()))},
  };
  // The selection is stored only after every check passed. The stored time lets
  // prepare_restore_backup_job enforce kSelectionLifetime.
  session->selection = RestoreSelection{token, *chosen, session->now()};
  return selection;
}

std::expected<std::optional<bridge::RawJson>, std::string> prepare_restore_backup_job(
    ConfirmRestore input, const bridge::JobContext& context) {
  // The confirmation must match exactly, including case.
  if (input.confirmation != "RESTAURAR") {
    return std::unexpected("Digite RESTAURAR para confirmar a substituição do conjunto ativo.");
  }
  const auto session = TRY(context.require<Session>("session"));
  const auto database = TRY(context.require<db::Database>("db"));
  const auto held = SessionGuard::acquire(*session);
  if (!held) return std::unexpected(kMaintenanceUnavailable);
  if (!session->selection) return std::unexpected("Selecione e valide o backup novamente.");
  // A wrong token, or a selection older than kSelectionLifetime, clears the selection, so the set
  // must be validated again before another attempt.
  if (input.selection_token != session->selection->token ||
      session->now() - session->selection->selected_at > kSelectionLifetime) {
    session->selection.reset();
    return std::unexpected("A seleção expirou. Valide o backup novamente.");
  }
  const auto destination = TRY(choose_folder(context.app, "Escolher pasta externa para o backup",
                                             platform::FolderPurpose::backup_destination));
  if (!destination) return std::optional<bridge::RawJson>{};
  auto guard = TRY(lock_for_maintenance(*database));
  // The pending-restore check is repeated here because the database lock is taken only now, after
  // the dialog.
  TRY(check_no_pending_restore(guard));
  const RestoreRequest request{
      .chosen = session->selection->directory,
      .safety_destination = *destination,
      .identifier = identifier_of(context.app),
      .app_version = context.app ? context.app->version() : std::string_view(),
      .installation_folder = TRY(installation_folder()),
      .allow_other_installation = input.allow_other_installation,
  };
  const RestoreStatus status = TRY(prepare_restore_backup(guard, request));
  // The selection is cleared only after preparation succeeds. On failure it stays usable for a
  // retry within its lifetime.
  session->selection.reset();
  return TRY(status_json(status));
}

std::expected<void, std::string> cancel_restore_preparation(bridge::AppHandle* app, db::Database& database) {
  auto guard = TRY(lock_for_maintenance(database));
  // Cancellation runs under the same lock as every other job and uses the app's identifier.
  return cancel_pending_restore(guard, identifier_of(app));
}

std::expected<void, std::string> close_for_recovery(bridge::AppHandle* app, db::Database& database) {
  {
    auto guard = TRY(lock_for_maintenance(database));
    const fs::path folder = guard.path().parent_path();
    if (folder.empty()) return std::unexpected("Pasta inválida.");
    if (!is_restore_pending(folder)) return std::unexpected("Não há restauração preparada.");
  }
  // Without an app handle no exit is requested, yet the call still answers success.
  if (app) app->request_exit(0);
  return {};
}

}  // namespace velno::maintenance
