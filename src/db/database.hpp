// The one database connection: opening, setting up and migrating vezivud.sqlite3.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "common/embedded_file.hpp"
#include "db/db_error.hpp"

namespace velno::db {

// Number of migration scripts of the current schema, stored in PRAGMA user_version.
inline constexpr int kSchemaVersion = 17;

inline constexpr auto kDatabaseTooNew = "Banco de uma versão mais recente. Atualize o aplicativo.";
inline constexpr auto kDatabaseVersionInvalid =
    "Versão do banco inválida. Preserve os arquivos e solicite suporte.";

class DatabaseGuard;
class Database;
std::optional<DatabaseGuard> acquire_database(Database& database);
std::expected<DatabaseGuard, std::string> lock_database(Database& database);

// Whether a restore is prepared in the data folder, so that no data work may run. The restore
// belongs to the maintenance area; the composition root hands its marker check to the lock.
using RestorePendingCheck = bool (*)(const std::filesystem::path& folder);

// The managed state of the open database: the connection (closed when the state is dropped),
// the file's path exactly as given to open_database, the mutex that serialises every use of
// the connection and the mark left by a holder that ended by an escaping fault. The
// connection is reached only through a DatabaseGuard (lock.hpp).
class Database {
 public:
  Database(sqlite3* connection, std::filesystem::path path);
  ~Database();
  // Moves the connection and path; only valid before the state is shared (the new state gets
  // a fresh, unlocked mutex).
  Database(Database&& other) noexcept;
  Database& operator=(Database&&) = delete;

  // Fixed for the life of the state: readable without the lock.
  const std::filesystem::path& path() const { return path_; }

  // Makes lock_database refuse while `check` finds a prepared restore in the database file's
  // folder. Set once, before the state is shared; without it nothing is ever pending.
  void set_restore_pending_check(RestorePendingCheck check) { restore_pending_ = check; }

 private:
  friend class DatabaseGuard;
  friend std::optional<DatabaseGuard> acquire_database(Database& database);
  friend std::expected<DatabaseGuard, std::string> lock_database(Database& database);
  sqlite3* connection_;
  std::filesystem::path path_;
  RestorePendingCheck restore_pending_ = nullptr;
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_; never cleared
};

// Opens (creating when missing, owner-only permissions) the database file at `path`, hardens
// it, registers the connection functions, sets the busy time-out (5000 ms), foreign keys, WAL
// and synchronous FULL, then in one BEGIN IMMEDIATE transaction applies the pending migration
// scripts, their versions and the first-run marks. On any failure everything of this open is
// rolled back (the journal-mode change excepted), the connection is closed and the sentence is
// answered: kDatabaseVersionInvalid, kDatabaseTooNew, or db_error_message's.
std::expected<Database, std::string> open_database(const std::filesystem::path& path);

// The same with an explicit script list (script n is entry n-1); the list's size is the
// target version. open_database passes velno::embedded::migrations().
std::expected<Database, std::string> open_database(const std::filesystem::path& path,
                                                   std::span<const EmbeddedFile> scripts);

// PRAGMA user_version of `connection`; an engine error is returned as it is.
std::expected<int, DbError> read_schema_version(sqlite3* connection);

// Sets PRAGMA user_version to `version`; used only inside the open's transaction.
std::expected<void, DbError> write_schema_version(sqlite3* connection, int version);

}  // namespace velno::db
