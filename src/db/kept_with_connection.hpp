// Values read from the database kept in memory with the connection, and the connection's
// generation, which tells when such a value may no longer be true.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"

namespace velno::db {

// What the database looked like to a connection: a value read when the connection answered
// one generation is still true while it answers the same one.
struct Generation {
  std::int64_t data_version = -1;  // PRAGMA data_version: moves when another connection commits
  std::int64_t changes = -1;       // sqlite3_total_changes64: moves when this connection writes
  bool operator==(const Generation&) const = default;
};

// The connection's generation now. A write rolled back still leaves it moved, so nothing kept
// before the write is taken as true after it. Reads only; the engine's failure as a DbError.
std::expected<Generation, DbError> current_generation(sqlite3* db);

// What the database looked like to a connection as far as some tables go: a value read from
// only those tables when the connection answered one such generation is still true while it
// answers the same one, whatever was written to other tables.
struct TablesGeneration {
  std::int64_t data_version = -1;  // PRAGMA data_version: moves when another connection commits
  std::int64_t writes = -1;        // rows of the tables this connection wrote (or rolled back)
  bool every_table = false;        // `writes` counts the writes to every table
  bool operator==(const TablesGeneration&) const = default;
};

// The connection's generation as far as `tables` go. This connection's writes are counted per
// table by its update hook, which the first call installs and which must stay this one's (and
// no row may be written through sqlite3_blob_write, which the hook does not hear either). A
// table without a DELETE trigger could be emptied without the hook hearing (SQLite's truncate
// optimisation): it counts every write of the connection (sqlite3_total_changes64) instead.
// Reads only; the engine's failure as a DbError.
std::expected<TablesGeneration, DbError> tables_generation(sqlite3* db, std::span<const std::string> tables);

// Rows of some tables this connection wrote (inserted, updated or deleted), by rowid.
struct NotedRows {
  bool complete = true;  // false when a write could not be noted: nothing may be patched from them
  bool deleted = false;  // a row was deleted: its rowid no longer says what it was
  std::map<std::string, std::vector<std::int64_t>, std::less<>> by_table;
};

// Starts noting the rows this connection writes to `tables` from now on, through the update
// hook tables_generation installs, dropping what was noted before. The hook hears every write
// but the deletes of SQLite's truncate optimisation (a DELETE without WHERE on a table that no
// trigger and no enforced foreign key watches), which the noted tables must not allow. For a
// value kept from those tables that is brought up to date by reading again only these rows.
std::expected<void, DbError> start_noting_rows(sqlite3* db, std::span<const std::string_view> tables);

// The rows noted since start_noting_rows, still noting; null when it was not called.
std::expected<const NotedRows*, DbError> noted_rows(sqlite3* db);

// The tables a statement reads, as the engine names them when preparing `sql` (through the
// authorizer, which must be unset and is left unset). Reads only; the engine's refusal as a
// DbError.
std::expected<std::vector<std::string>, DbError> tables_read(sqlite3* db, std::string_view sql);

// Whether a write transaction is open on the connection. What it reads may yet be rolled back:
// answer it, never keep it.
bool in_write_transaction(sqlite3* db);

// Names one kind of value kept with a connection, and its type. One constant per kind; the
// name (e.g. "velno.inventory.stock_sums") must be unique in the application.
template <class T>
struct KeptSlot {
  const char* name;
};

namespace detail {
std::expected<void*, DbError> kept_value(sqlite3* db, const char* name, void* (*make)(), void (*release)(void*));
}  // namespace detail

// The value kept under `slot` on `db`: made (value-initialised) on first use, the same one on
// every later call, released when the connection closes. What it holds and when it is stale
// is the caller's. Out of memory is a DbError and keeps nothing.
template <class T>
std::expected<T*, DbError> kept_with_connection(sqlite3* db, KeptSlot<T> slot) {
  const auto kept = detail::kept_value(
      db, slot.name, []() -> void* { return new T(); }, [](void* value) { delete static_cast<T*>(value); });
  if (!kept) return std::unexpected(kept.error());
  return static_cast<T*>(*kept);
}

}  // namespace velno::db
