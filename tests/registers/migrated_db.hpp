// A fresh database file opened and migrated exactly as start-up does, in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "db/lock.hpp"

namespace velno::test {

class MigratedDb {
 public:
  // Each fixture gets its own folder, named from the process id and a process-wide counter, so
  // fixtures in one process or in parallel processes never share a database file.
  MigratedDb() {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("velno-registers-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier process that had this process id, so
    // the database is always created fresh.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    auto opened = db::open_database(folder_ / "vezivud.sqlite3");
    // A failed open only records a test failure; construction goes on and database_ stays empty.
    if (!opened) ADD_FAILURE() << opened.error();
    else database_.emplace(std::move(*opened));
  }
  ~MigratedDb() {
    // The guard is dropped before the database and both before the folder is removed, so the lock
    // is released and the file closed first; the error_code overload keeps the destructor from
    // throwing.
    guard_.reset();
    database_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  MigratedDb(const MigratedDb&) = delete;
  MigratedDb& operator=(const MigratedDb&) = delete;

  // The lock, held for the life of the fixture, and its connection.
  db::DatabaseGuard& guard() {
    // The lock is taken on the first call only; later calls return the same guard, and the lock is
    // held until destruction.
    if (!guard_) {
      auto locked = db::lock_database(*database_);
      if (!locked) ADD_FAILURE() << locked.error();
      guard_.emplace(std::move(*locked));
    }
    return *guard_;
  }
  sqlite3* handle() { return guard().connection(); }
  const std::filesystem::path& path() const { return database_->path(); }

  // Returns the first column of the first row as text, or an empty string when there is no row,
  // the value is NULL, or preparing fails (the failure is also recorded).
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(handle()) << " in " << sql;
      return value;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }
  void exec(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text, so one call can carry several statements
    // separated by semicolons.
    if (sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << (message ? message : "?") << " in " << sql;
    }
    // Freed on both paths; sqlite3_free accepts a null pointer.
    sqlite3_free(message);
  }

 private:
  std::filesystem::path folder_;
  std::optional<db::Database> database_;
  std::optional<db::DatabaseGuard> guard_;
};

}  // namespace velno::test
