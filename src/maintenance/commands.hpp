// The maintenance commands: `maintenance_status`, `cancel_restore_preparation` and
// `close_for_recovery` (synchronous) and the jobs of `check_local_data`, `create_complete_backup`,
// `select_restore_backup` and `prepare_restore_backup`. Each locks `Database` itself (never
// through lock_database, which refuses while a restore is prepared); the jobs that choose a
// folder take `Session` first and hold it across the dialog, `Database` only after it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bridge/answer.hpp"
#include "bridge/app_handle.hpp"
#include "bridge/command_registry.hpp"
#include "db/database.hpp"
#include "maintenance/records.hpp"

namespace velno::maintenance {

// The status object: app_version, database_path, identifier, installation_id, pending,
// schema_version, sqlite_version (keys in ascending order). Reads one row; writes nothing.
std::expected<nlohmann::json, std::string> maintenance_status(bridge::AppHandle* app, db::Database& database);

// The local data check's report, after the pending-restore guard.
std::expected<nlohmann::json, std::string> check_local_data_job(const bridge::JobContext& context);

// Asks for the destination folder (nothing chosen: null), then writes a complete backup there
// and answers its summary.
std::expected<std::optional<bridge::RawJson>, std::string> create_complete_backup_job(
    const bridge::JobContext& context);

// Discards the current selection, asks for a backup set (nothing chosen: null), validates it
// in isolation and stores it as the new selection for 900 s; answers the selection object
// (directory, manifest, other_installation, selection_token; keys sorted at every level).
std::expected<std::optional<nlohmann::json>, std::string> select_restore_backup_job(
    const bridge::JobContext& context);

// Checks the typed word and the selection, asks where the safety backup goes (nothing chosen:
// null, the selection stays) and prepares the restore; answers the RestoreStatus and consumes
// the selection.
std::expected<std::optional<bridge::RawJson>, std::string> prepare_restore_backup_job(
    ConfirmRestore input, const bridge::JobContext& context);

// Archives the pending marker (see cancel_pending_restore); answers null.
std::expected<void, std::string> cancel_restore_preparation(bridge::AppHandle* app, db::Database& database);

// With a restore prepared, asks the application to end with code 0 so that the next start
// applies it; without one: "Não há restauração preparada." and the application keeps running.
std::expected<void, std::string> close_for_recovery(bridge::AppHandle* app, db::Database& database);

}  // namespace velno::maintenance
