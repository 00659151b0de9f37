// Backup set validation: reading a chosen set's manifest, and proving a set against a manifest
// by hashes, a strict listing, database verification and an isolated restore into a temporary
// folder. Nothing of the set is written.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr std::string_view kDatabaseFileName = "vezivud.sqlite3";
inline constexpr auto kSourceNotRecognised = "Origem de backup não reconhecida.";

// Accepts the release identifier, the development one and any beginning with the QA prefix.
std::expected<void, std::string> check_backup_source(std::string_view identifier);

// Refuses a database file with anything named like its "-wal", "-shm" or "-journal" beside it.
std::expected<void, std::string> reject_sqlite_sidecars(const std::filesystem::path& database);

// Reads and validates the set in `folder` made by `identifier`'s installations; the temporary
// validation folder is made in `validation_root`, which must lie outside the set. Answers the
// manifest or the first failing check's sentence.
std::expected<Manifest, std::string> read_selected_backup(const std::filesystem::path& folder,
                                                          std::string_view identifier,
                                                          const std::filesystem::path& validation_root);

// Proves the set in `folder` against `manifest`; the temporary validation folder made in
// `validation_root` is removed before the answer (on failure, best effort).
std::expected<void, std::string> verify_backup_set(const std::filesystem::path& folder, const Manifest& manifest,
                                                   const std::filesystem::path& validation_root);

}  // namespace velno::maintenance
