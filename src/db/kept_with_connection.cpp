// Values kept with the connection and its generation (see kept_with_connection.hpp).
#include "db/kept_with_connection.hpp"

#include <map>
#include <new>
#include <set>

#include "common/expected.hpp"
#include "db/statement.hpp"

namespace velno::db {
namespace {

// The rows of each table the connection wrote since its update hook was installed, and which
// tables have a DELETE trigger (as of the schema version read).
struct TableWrites {
  // Set once by hooked_writes, so the update hook is installed at most once per connection; later
  // calls reuse the hook already pointing at this value.
  bool hooked = false;
  bool lost = false;  // a write could not be counted: every table counts as written
  // Rows written per table name since the hook was installed. The transparent comparator lets
  // count_write look names up by string_view, so a std::string is built only the first time a
  // table is written.
  std::map<std::string, std::int64_t, std::less<>> by_table;
  // Starts at -1 so the first has_delete_trigger call records the version it reads; whenever the
  // read version differs, the trigger cache below is dropped.
  std::int64_t schema_version = -1;
  // Per-table answer of has_delete_trigger, valid only for schema_version; a schema change clears
  // it, so a trigger created or dropped is seen on the next call.
  std::map<std::string, bool, std::less<>> delete_trigger;
  // False until start_noting_rows has built `noted`; while false the hook only counts, so a
  // half-built map is never written to.
  bool noting = false;
  NotedRows noted;  // its tables' entries name what is noted
};

// The one TableWrites of each connection, made on first use and released when the connection
// closes.
constexpr KeptSlot<TableWrites> kTableWrites{"velno.db.table_writes"};

// Only tables named by start_noting_rows are noted; others return at once. A failed push_back
// marks the set incomplete instead of letting the exception leave the engine's callback.
void note_row(TableWrites& writes, int operation, std::string_view table, sqlite3_int64 rowid) {
  const auto noted = writes.noted.by_table.find(table);
  if (noted == writes.noted.by_table.end()) return;
  if (operation == SQLITE_DELETE) writes.noted.deleted = true;
  try {
    noted->second.push_back(rowid);
  } catch (const std::bad_alloc&) {
    writes.noted.complete = false;
  }
}

// Update hook callback: `kept` is the TableWrites given at install. The database name is ignored,
// so a table of the same name in any attached database adds to the same count.
void count_write(void* kept, int operation, const char*, const char* table, sqlite3_int64 rowid) {
  auto& writes = *static_cast<TableWrites*>(kept);
  const std::string_view name(table);
  if (writes.noting) note_row(writes, operation, name, rowid);
  if (const auto found = writes.by_table.find(name); found != writes.by_table.end()) {
    ++found->second;
    return;
  }
  try {
    // A table's first write inserts it with a count of 1; if that allocation fails, `lost` makes
    // tables_generation answer the whole-connection generation from then on.
    writes.by_table.emplace(name, 1);
  } catch (const std::bad_alloc&) {
    writes.lost = true;
  }
}

// The connection's table writes, their update hook installed.
std::expected<TableWrites*, DbError> hooked_writes(sqlite3* db) {
  auto& writes = *TRY(kept_with_connection(db, kTableWrites));
  if (!writes.hooked) {
    // The hook receives a pointer into the kept value, which lives until the connection closes, so
    // the pointer stays valid for as long as the hook can fire.
    sqlite3_update_hook(db, count_write, &writes);
    writes.hooked = true;
  }
  return &writes;
}

std::expected<std::int64_t, DbError> scalar(sqlite3* db, std::string_view sql) {
  auto row = TRY(Statement::prepare(db, sql));
  TRY(row.step());
  return row.integer(0);
}

// Whether `table` has a DELETE trigger, which turns SQLite's truncate optimisation (a delete
// the update hook does not hear) off for it.
std::expected<bool, DbError> has_delete_trigger(sqlite3* db, TableWrites& writes, const std::string& table) {
  // Read on every call, so a trigger added or dropped since the last call is noticed before the
  // cache is trusted.
  const auto version = TRY(scalar(db, "PRAGMA schema_version"));
  if (version != writes.schema_version) {
    writes.delete_trigger.clear();
    writes.schema_version = version;
  }
  if (const auto found = writes.delete_trigger.find(table); found != writes.delete_trigger.end()) return found->second;
  // Looks only at the trigger's header (up to the first BEGIN), uppercased with newlines and
  // carriage returns made spaces. "CREATE TRIGGER t AFTER DELETE ON items BEGIN …" matches for
  // items; a DELETE inside the body does not.
  auto trigger = TRY(Statement::prepare(
      db,
      "SELECT 1 FROM sqlite_schema WHERE type='trigger' AND tbl_name=?1 AND instr(replace(replace(upper(substr(sql,1,"
      "instr(upper(sql),'BEGIN'))),char(10),' '),char(13),' '),' DELETE ON ')>0",
      {table}));
  const bool found = TRY(trigger.step());
  writes.delete_trigger.emplace(table, found);
  return found;
}

// Authorizer callback: records the table of each column read and always allows, so it never makes
// a prepare fail.
int note_read(void* tables, int action, const char* table, const char*, const char*, const char*) {
  if (action == SQLITE_READ && table) static_cast<std::set<std::string>*>(tables)->emplace(table);
  return SQLITE_OK;
}

}  // namespace

std::expected<Generation, DbError> current_generation(sqlite3* db) {
  auto version = TRY(Statement::prepare(db, "PRAGMA data_version"));
  TRY(version.step());
  // The two parts move independently: data_version for other connections' commits, total changes
  // for this connection's writes.
  return Generation{.data_version = version.integer(0), .changes = sqlite3_total_changes64(db)};
}

std::expected<TablesGeneration, DbError> tables_generation(sqlite3* db, std::span<const std::string> tables) {
  // Installs the hook before the generation is read, so every later write is counted.
  auto& writes = *TRY(hooked_writes(db));
  const auto whole = TRY(current_generation(db));
  const TablesGeneration every{.data_version = whole.data_version, .writes = whole.changes, .every_table = true};
  // No table list, or a write the hook could not count, falls back to every write the connection
  // made.
  if (writes.lost || tables.empty()) return every;
  std::int64_t written = 0;
  for (const auto& table : tables) {
    // One table the hook may not fully hear is enough to fall back for the whole set.
    if (!TRY(has_delete_trigger(db, writes, table))) return every;
    // A table never written has no entry and adds 0. For example, {a, b} with a counted 3 and b
    // absent gives writes 3.
    if (const auto found = writes.by_table.find(table); found != writes.by_table.end()) written += found->second;
  }
  return TablesGeneration{.data_version = whole.data_version, .writes = written};
}

std::expected<std::vector<std::string>, DbError> tables_read(sqlite3* db, std::string_view sql) {
  std::set<std::string> tables;
  // The authorizer is set only around the prepare and unset before the result is checked, so a
  // failed prepare leaves it unset too.
  sqlite3_set_authorizer(db, note_read, &tables);
  auto statement = Statement::prepare(db, sql);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  if (!statement) return std::unexpected(statement.error());
  // The std::set gives each table once, in sorted order.
  return std::vector<std::string>(tables.begin(), tables.end());
}

std::expected<void, DbError> start_noting_rows(sqlite3* db, std::span<const std::string_view> tables) {
  auto& writes = *TRY(hooked_writes(db));
  // Noting stops while the map is rebuilt; if an allocation fails it stays off, and noted_rows
  // answers null.
  writes.noting = false;
  writes.noted = NotedRows{};
  try {
    // A table named twice gets one entry.
    for (const auto table : tables) writes.noted.by_table.emplace(table, std::vector<std::int64_t>{});
  } catch (const std::bad_alloc&) {
    return std::unexpected(other_error("noted rows: out of memory"));
  }
  writes.noting = true;
  return {};
}

std::expected<const NotedRows*, DbError> noted_rows(sqlite3* db) {
  auto& writes = *TRY(hooked_writes(db));
  // Null both before the first start_noting_rows and after one that failed.
  if (!writes.noting) return nullptr;
  return &writes.noted;
}

// Only the main database's transaction state is consulted.
bool in_write_transaction(sqlite3* db) { return sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE; }

namespace detail {

std::expected<void*, DbError> kept_value(sqlite3* db, const char* name, void* (*make)(), void (*release)(void*)) {
  // A value already kept is returned without calling `make`.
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
