// Owning handles for the SQLite objects this area opens: connections and prepared statements.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace velno::maintenance {

// A connection this area owns; closed when dropped.
struct ConnectionCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// A statement prepared into `statement`; finalized when dropped.
struct StatementHandle {
  sqlite3_stmt* statement = nullptr;
  StatementHandle() = default;
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  ~StatementHandle() { sqlite3_finalize(statement); }
};

// The page cache of a connection that verifies a whole database: the integrity check, the
// foreign-key check and the fingerprints each read every page, and with SQLite's default of
// 2 MiB the later ones read everything from the file again; 128 MiB keeps most of a ten-year
// workshop's indexes. Answers whether it was set.
inline bool use_examination_cache(sqlite3* connection) {
  return sqlite3_exec(connection, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace velno::maintenance
