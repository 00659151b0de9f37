// Values kept with the connection and its generation (see kept_with_connection.hpp).
#include "db/kept_with_connection.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"

namespace velno::db {

std::expected<Generation, DbError> current_generation(sqlite3* db) {
  auto version = TRY(Statement::prepare(db, "PRAGMA data_version"));
  TRY(version.step());
  return Generation{.data_version = version.integer(0), .changes = sqlite3_total_changes64(db)};
}

bool in_write_transaction(sqlite3* db) { return sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE; }

namespace detail {

std::expected<void*, DbError> kept_value(sqlite3* db, const char* name, void* (*make)(), void (*release)(void*)) {
  if (void* kept = sqlite3_get_clientdata(db, name)) return kept;
  void* made = make();
  // SQLite owns the value from here: a failure to keep it has already released it.
  if (sqlite3_set_clientdata(db, name, made, release) != SQLITE_OK) {
    return std::unexpected(other_error(std::string(name) + ": out of memory"));
  }
  return made;
}

}  // namespace detail
}  // namespace velno::db
