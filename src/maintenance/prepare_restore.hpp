// Restore preparation and its cancellation. The preparation only reads the live data: it writes
// a safety backup set, a staging folder with verified copies of the chosen set, and the restore
// plan twice (in the staging folder, then as the pending marker). The cancellation archives the
// marker while the live database is still the one the plan was made from.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/lock.hpp"
#include "maintenance/restore_files.hpp"

namespace velno::maintenance {

struct RestoreRequest {
  std::filesystem::path chosen;              // the validated backup set to restore
  std::filesystem::path safety_destination;  // where the safety backup of the current data goes
  std::string_view identifier;
  std::string_view app_version;
  std::optional<std::filesystem::path> installation_folder;
  bool allow_other_installation = false;
};

// Prepares the restore of `request.chosen` into the data folder of the locked database. The
// live database and photos are never written; after a failure nothing is pending, the staging
// folder is removed and a complete safety set stays.
std::expected<RestoreStatus, std::string> prepare_restore_backup(db::DatabaseGuard& database,
                                                                 const RestoreRequest& request);

// Archives the pending marker under "cancelled" when the plan belongs to this application and
// the live identity is still the plan's (installation_id, previous_token); else a sentence and
// nothing changes. The staging folder is then removed; the safety set stays.
std::expected<void, std::string> cancel_pending_restore(db::DatabaseGuard& database, std::string_view identifier);
// The same on `live`, a connection to the database of `data_folder` (start-up, before the
// database is managed).
std::expected<void, std::string> cancel_pending_restore(const std::filesystem::path& data_folder, sqlite3* live,
                                                        std::string_view identifier);
// The plan of the pending marker when cancel_pending_restore would archive it now (nothing of
// the restore applied yet); else the sentence the cancellation would answer. Reads only.
std::expected<RestorePlan, std::string> cancellable_restore(const std::filesystem::path& data_folder, sqlite3* live,
                                                            std::string_view identifier);

}  // namespace velno::maintenance
