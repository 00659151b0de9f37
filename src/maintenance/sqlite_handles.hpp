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

}  // namespace velno::maintenance
