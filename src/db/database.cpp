// The one database connection: opening, setting up and migrating vezivud.sqlite3.
#include "db/database.hpp"

#include <sys/stat.h>

#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/sql_functions.hpp"

namespace velno::db {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// Pages are read straight from a read-only mapping of the file instead of being copied into the
// engine's cache one read at a time: a history that scans tables of a ten-year workshop takes
// half the time or less. Writes still go through the journal as before; the mapping covers the
// file as it grows, up to this size.
constexpr char kConnectionSettings[] =
    "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA mmap_size=1099511627776;";
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

struct CloseConnection {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using OwnedConnection = std::unique_ptr<sqlite3, CloseConnection>;

std::expected<void, DbError> exec(sqlite3* connection, const std::string& sql) {
  const int rc = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection, rc));
  return {};
}

// The file name handed to the engine. URI file names are enabled, so a relative path that
// happens to begin with "file:" would be read as a URI: the name is always made absolute.
std::expected<std::string, std::string> engine_file_name(const std::filesystem::path& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error || path.empty()) {
    return std::unexpected(db_error_message(other_error("caminho do banco inválido: " + path.string())));
  }
  std::string name = absolute.string();
  // The engine reads a C string: an embedded NUL would silently name another file.
  if (name.find('\0') != std::string::npos) {
    return std::unexpected(db_error_message(other_error("caminho do banco contém NUL")));
  }
  return name;
}

// Writes the first-run marks: the installation kind when the schema was built from nothing,
// and an installation identifier whenever the stored one is still empty.
std::expected<void, DbError> write_first_run_marks(sqlite3* connection, bool built_from_nothing) {
  if (built_from_nothing)
    TRY(exec(connection, "UPDATE app_personalization SET installation_kind='new' WHERE id=1"));
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(
      connection, "UPDATE app_maintenance SET installation_id=?1 WHERE id=1 AND installation_id=''", -1,
      &statement, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection, rc));
  const std::string id = new_record_id();
  rc = sqlite3_bind_text(statement, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  std::expected<void, DbError> result;
  if (rc != SQLITE_DONE) result = std::unexpected(sqlite_error(connection, rc));
  sqlite3_finalize(statement);
  return result;
}

// Steps run inside the migration transaction: version checks, scripts, marks. Failures that
// are sentences of their own come back as such; engine errors as DbError.
struct Refusal {
  std::string sentence;
};

std::expected<void, std::variant<DbError, Refusal>> migrate(sqlite3* connection,
                                                            std::span<const EmbeddedFile> scripts) {
  const int stored = TRY(read_schema_version(connection));
  const int target = static_cast<int>(scripts.size());
  if (stored < 0) return std::unexpected(Refusal{kDatabaseVersionInvalid});
  if (stored > target) return std::unexpected(Refusal{kDatabaseTooNew});
  for (int n = stored + 1; n <= target; ++n) {
    TRY(exec(connection, std::string(scripts[static_cast<std::size_t>(n - 1)].bytes)));
    TRY(write_schema_version(connection, n));
  }
  TRY(write_first_run_marks(connection, stored == 0));
  return {};
}

}  // namespace

Database::Database(sqlite3* connection, std::filesystem::path path)
    : connection_(connection), path_(std::move(path)) {}

Database::~Database() {
  if (connection_ != nullptr) sqlite3_close_v2(connection_);
}

Database::Database(Database&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      path_(std::move(other.path_)),
      restore_pending_(other.restore_pending_),
      poisoned_(other.poisoned_) {}

namespace {

// Drops group and other access from an existing file; a missing file is left alone.
void make_owner_only(const std::string& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    ::chmod(file.c_str(), info.st_mode & 0700);
  }
}

}  // namespace

std::expected<Database, std::string> open_database(const std::filesystem::path& path) {
  return open_database(path, embedded::migrations());
}

std::expected<Database, std::string> open_database(const std::filesystem::path& path,
                                                   std::span<const EmbeddedFile> scripts) {
  const auto name = engine_file_name(path);
  if (!name) return std::unexpected(name.error());

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(name->c_str(), &raw, kOpenFlags, nullptr);
  OwnedConnection connection(raw);
  if (opened != SQLITE_OK) return std::unexpected(db_error_message(sqlite_error(raw, opened)));
  // The file is the user's alone, also one made by an older version or copied in with a looser
  // mode; the engine gives new -wal and -shm files the database's mode, existing ones keep theirs.
  for (const char* suffix : {"", "-wal", "-shm"}) make_owner_only(*name + suffix);
  sqlite3_extended_result_codes(connection.get(), 1);

  if (auto registered = register_sql_functions(connection.get()); !registered)
    return std::unexpected(registered.error());
  sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
  if (auto set =
          exec(connection.get(), kConnectionSettings);
      !set)
    return std::unexpected(db_error_message(set.error()));
  if (auto begun = exec(connection.get(), "BEGIN IMMEDIATE"); !begun)
    return std::unexpected(db_error_message(begun.error()));

  auto migrated = migrate(connection.get(), scripts);
  if (migrated) {
    if (auto committed = exec(connection.get(), "COMMIT"); !committed)
      migrated = std::unexpected(committed.error());
  }
  if (!migrated) {
    // The sentence is made first: the rollback would replace the connection's error text.
    std::string sentence = std::holds_alternative<Refusal>(migrated.error())
                               ? std::get<Refusal>(migrated.error()).sentence
                               : db_error_message(std::get<DbError>(migrated.error()));
    if (sqlite3_get_autocommit(connection.get()) == 0)
      sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return std::unexpected(std::move(sentence));
  }
  return Database(connection.release(), path);
}

std::expected<int, DbError> read_schema_version(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &statement, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(connection, rc));
  rc = sqlite3_step(statement);
  std::expected<int, DbError> result;
  if (rc == SQLITE_ROW) {
    result = sqlite3_column_int(statement, 0);
  } else {
    result = std::unexpected(rc == SQLITE_DONE ? other_error("PRAGMA user_version sem linha")
                                               : sqlite_error(connection, rc));
  }
  sqlite3_finalize(statement);
  return result;
}

std::expected<void, DbError> write_schema_version(sqlite3* connection, int version) {
  // PRAGMA takes no parameters; the value is an integer formatted here, never input text.
  return exec(connection, "PRAGMA user_version=" + std::to_string(version));
}

}  // namespace velno::db
