// Database copies through SQLite's online backup interface: the file of a new copy, and the
// page-by-page copy of an open connection's database that may end in rollback-journal mode.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"

namespace velno::maintenance {

inline constexpr auto kSqliteBusy = "SQLite ocupado. Feche as outras instâncias antes de continuar.";

// Creates an empty file at `path` (failing when anything exists there: the storage sentence),
// flushes its folder and opens it read-write without the create flag, busy time-out 5 s (the
// SQLite sentence). The file stays on every failure.
std::expected<Connection, std::string> create_copy_file(const std::filesystem::path& path);

// The clock and pause of the busy waits; tests replace them.
struct CopyPacing {
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
  };
};

// Copies `source`'s main database into `destination`'s, 256 pages per step, waiting out runs
// of busy or locked steps of up to 10 s in 20 ms pauses ("SQLite ocupado. …" beyond), then
// with `to_rollback_journal` switches the destination to journal mode DELETE (anything but
// "delete": "Não foi possível fechar uma cópia SQLite independente de WAL."). The destination
// writes with synchronous FULL, or OFF for a scratch copy. The source is only read; after a
// failure the destination holds a partial copy.
std::expected<void, std::string> copy_database(sqlite3* source, sqlite3* destination, bool to_rollback_journal,
                                               Durability durability = Durability::flushed,
                                               const CopyPacing& pacing = {});

}  // namespace velno::maintenance
