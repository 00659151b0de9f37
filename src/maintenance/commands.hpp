// The maintenance commands built so far: `maintenance_status` (synchronous) and the jobs of
// `check_local_data` and `create_complete_backup`. Each locks `Database` itself (never through
// lock_database, which refuses while a restore is prepared); the backup takes `Session` first.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bridge/answer.hpp"
#include "bridge/app_handle.hpp"
#include "bridge/command_registry.hpp"
#include "db/database.hpp"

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

}  // namespace velno::maintenance
