// Complete backup creation: a new set folder outside every folder of the application, holding
// a verified single-file copy of the live database at one instant, a re-checked copy of the
// photo folder and, once the whole set passed an isolated validation, its manifest.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/lock.hpp"
#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr auto kOutsideDataFolder = "O backup deve ficar fora das pastas de dados do aplicativo.";

// What a backup records about the application that makes it.
struct BackupOrigin {
  std::string_view identifier;  // the running application's identifier (the set's source)
  std::string_view app_version;
  std::optional<std::filesystem::path> installation_folder;  // none: that rule is skipped
};

// The destination rules, first failing one deciding: no link on the path, resolvable, a folder,
// no "manifesto.json" in it or above it, not on virtualised storage, not inside the data,
// configuration or cache homes of the user or the data folder, not inside the installation
// folder. Answers the canonical destination. Reads only.
std::expected<std::filesystem::path, std::string> check_backup_destination(
    const std::filesystem::path& destination, const std::filesystem::path& data_folder,
    const std::optional<std::filesystem::path>& installation_folder);

// Writes a new backup set into `destination` from the locked database (only read, inside one
// read transaction) and the photo folder beside it. Nothing existing is changed; after a
// failure whatever was created stays, without a manifest.
std::expected<BackupSummary, std::string> create_complete_backup(db::DatabaseGuard& database,
                                                                 const std::filesystem::path& destination,
                                                                 const BackupOrigin& origin);

}  // namespace velno::maintenance
