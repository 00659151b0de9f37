// Database file verification: the examination connection (read-only, query-only, untrusted
// schema, no application functions) and the proof that a file holds a known schema version
// with exactly the official migrations' schema, passes the integrity and foreign-key checks,
// and has the SqlState it answers.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <string>

#include "maintenance/database_copy.hpp"
#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr auto kSchemaUnsupported = "Schema não suportado.";
inline constexpr auto kSchemaDiffers =
    "Estrutura SQLite diferente das migrations oficiais. Backup/recuperação bloqueado; solicite suporte sem "
    "substituir os dados.";
inline constexpr auto kIntegrityFailed = "A integridade SQLite não foi aprovada.";
inline constexpr auto kForeignKeyViolations = "Foram encontradas violações de chaves estrangeiras.";

// Opens an existing database file to examine it: reject_links first (a missing file fails
// there and is never created), then the header is read so that a file in WAL mode is refused
// before SQLite could create sidecars beside it, then SQLITE_OPEN_READONLY, hardening, busy
// time-out 5 s, query_only and trusted_schema off. Writes nothing.
std::expected<Connection, std::string> open_database_read_only(const std::filesystem::path& path);

// Verifies the database of `connection` (read only; leaves it open and unchanged): version 1
// to 17, schema equal to the reference built from the migrations (cached per version for the
// process), integrity_check "ok", no foreign-key violation; then its SqlState. Answers the
// first failing check's sentence. Outside a transaction, on a file in rollback-journal mode,
// the integrity check reads through a second examination connection of its own, beside the
// other checks.
std::expected<SqlState, std::string> verify_database_file(sqlite3* connection);

// The first column of the one row of `pragma` ("PRAGMA user_version") as an integer; a failure
// the SQLite sentence.
std::expected<int, std::string> read_pragma_integer(sqlite3* connection, const char* pragma);

// How many reference schemas this process has built (tests prove the cache).
int reference_builds();

}  // namespace velno::maintenance
