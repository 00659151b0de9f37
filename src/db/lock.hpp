// The one gate to the database: the Database mutex with its poisoned mark and the
// pending-restore refusal.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "db/database.hpp"

namespace velno::db {

inline constexpr auto kDatabaseUnavailable = "Banco local indisponível. Reinicie o aplicativo.";
inline constexpr auto kRestorePending =
    "Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.";

// Exclusive use of the connection while it lives. A guard destroyed while an exception
// escapes the body that holds it (more uncaught exceptions than when it was made) poisons
// the Database for the rest of the process; error values returned by the body do not.
// A guard must be released on the thread that took it (it holds a std::mutex).
class DatabaseGuard {
 public:
  DatabaseGuard(DatabaseGuard&& other) noexcept;
  DatabaseGuard& operator=(DatabaseGuard&&) = delete;
  ~DatabaseGuard();

  sqlite3* connection() const { return database_->connection_; }
  const std::filesystem::path& path() const { return database_->path_; }

 private:
  friend std::expected<DatabaseGuard, std::string> lock_database(Database& database);
  friend std::optional<DatabaseGuard> acquire_database(Database& database);
  DatabaseGuard(Database& database, std::unique_lock<std::mutex> lock);

  Database* database_;
  std::unique_lock<std::mutex> lock_;
  int uncaught_at_start_;
};

// Waits for the mutex (no time-out), then answers kDatabaseUnavailable when it is poisoned,
// kRestorePending while the database's restore check finds a prepared restore in the database
// file's folder (tested on every call), and otherwise the held guard. A refusal releases the
// mutex and touches nothing.
std::expected<DatabaseGuard, std::string> lock_database(Database& database);

// Waits for the mutex without the restore-marker test, for the maintenance commands that
// must work while a restore is prepared; empty (mutex released) when it is poisoned.
std::optional<DatabaseGuard> acquire_database(Database& database);

}  // namespace velno::db
