// The files of a prepared restore: the restore plan (written in the staging folder and again as
// the pending marker), the completion record, the archived markers, the recovery identifier
// that names them, and the database's identity pair (installation_id, restore_token).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr std::string_view kStagingPrefix = ".maintenance-";
// The photo folders of an application at start-up: the previous photos moved aside, the
// restored ones while they are assembled, and an assembly that did not match its plan.
inline constexpr std::string_view kMediaBeforePrefix = ".media-before-";
inline constexpr std::string_view kMediaReadyPrefix = ".media-ready-";
inline constexpr std::string_view kMediaIncompletePrefix = ".media-incomplete-";
inline constexpr std::string_view kPlanFileName = "restore-plan.json";
inline constexpr std::uint64_t kRestoreFileLimit = 33'554'432;
inline constexpr auto kPlanInvalid = "Plano de recuperação inválido. Preserve a pasta de dados e solicite suporte.";

struct RestorePlan {
  std::uint32_t format_version = 0;
  std::string token;
  std::string identifier;
  std::string installation_id;
  std::optional<std::string> previous_token;
  std::string created_at;
  std::string safety_backup;
  std::string safety_manifest_sha256;
  SqlState before;
  MediaTree before_media;
  SqlState after;
  MediaTree after_media;
  FileEntry staged_database;
  bool operator==(const RestorePlan&) const = default;
  static const json::RecordSpec<RestorePlan>& spec();
};

struct Completion {
  std::string token;
  std::string installation_id;
  std::string identifier;
  std::string completed_at;
  static const json::RecordSpec<Completion>& spec();
};

// The answer of prepare_restore_backup, keys in this order.
struct RestoreStatus {
  std::string token;
  std::string safety_backup;
  std::string source_date;
  std::int32_t source_schema = 0;
  std::int32_t target_schema = 0;
};

struct MaintenanceIdentity {
  std::string installation_id;
  std::optional<std::string> restore_token;
  bool operator==(const MaintenanceIdentity&) const = default;
};

// Accepts only a UUID written as 36 lower-case hyphenated characters: "Identificador de
// recuperação inválido." (not a UUID), "Identificador de recuperação não canônico." (another form).
std::expected<void, std::string> check_recovery_identifier(std::string_view text);

// data folder / ".maintenance-<token>" and data folder / ".restore-complete-<token>.json",
// after the token's form check. Touch nothing.
std::expected<std::filesystem::path, std::string> staging_folder_path(const std::filesystem::path& data_folder,
                                                                      std::string_view token);
std::expected<std::filesystem::path, std::string> completion_record_path(const std::filesystem::path& data_folder,
                                                                         std::string_view token);

// The exact text of a plan or completion record (the manifest's layout); fails with the
// writer's text when the safety folder's path is not UTF-8.
std::expected<std::string, std::string> restore_plan_text(const RestorePlan& plan);
std::string completion_text(const Completion& record);

// Write the record whole at `path`, which must not exist (see write_new_file_whole): over 32 MiB
// "Manifesto excede o limite suportado." and nothing is created; else the storage sentence.
std::expected<void, std::string> write_restore_plan_file(const std::filesystem::path& path, const RestorePlan& plan);
std::expected<void, std::string> write_restore_completion_file(const std::filesystem::path& path,
                                                               const Completion& record);

// Reads a plan strictly: links refused (reject_links), a missing or unreadable entry the
// storage sentence, over 32 MiB "Plano de recuperação excessivo.", any parse failure
// "Plano de recuperação inválido. …". Reads only.
std::expected<RestorePlan, std::string> read_restore_plan_file(const std::filesystem::path& path);

// false when no completion record exists for `token`; true when it exists and names the token,
// the identifier and the installation; a record that does not: "Marcador de recuperação
// inconsistente."; read failures as for a plan. Reads only.
std::expected<bool, std::string> check_restore_completion(const std::filesystem::path& data_folder,
                                                          std::string_view token, std::string_view identifier,
                                                          std::string_view installation_id);

// Moves the pending marker to ".restore-<label>-<new uuid>.json" (content unchanged) and
// flushes the folder; no marker: nothing to do. A failed move: the storage sentence.
std::expected<void, std::string> archive_pending_marker(const std::filesystem::path& data_folder,
                                                        std::string_view label);

// The identity pair of the app_maintenance row; any failure (no table, no row, a wrong type):
// "Não foi possível validar/copiar o SQLite: " + the cause. Reads only.
std::expected<MaintenanceIdentity, std::string> read_maintenance_identity(sqlite3* connection);

}  // namespace velno::maintenance
