// Database file verification (see database_verification.hpp).
#include "maintenance/database_verification.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/embedded_file.hpp"
#include "db/database.hpp"
#include "db/hardening.hpp"
#include "db/sql_functions.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"
#include "maintenance/schema_description.hpp"
#include "maintenance/table_state.hpp"

namespace velno::maintenance {

namespace {

constexpr int kVerificationBusyTimeoutMs = 5000;

// The reference schemas by version, built once per process from the embedded migrations.
struct ReferenceCache {
  std::mutex mutex;
  bool poisoned = false;
  std::map<int, SchemaDescription> schemas;
};
ReferenceCache& reference_cache() {
  static ReferenceCache cache;
  return cache;
}
std::atomic<int> builds{0};

// The schema description of a fresh in-memory database migrated to `version`.
std::expected<SchemaDescription, std::string> build_reference(int version) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                       SQLITE_OPEN_NOMUTEX, nullptr);
  Connection reference(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_copy_error(raw));
  TRY(db::register_sql_functions(raw));
  if (sqlite3_exec(raw, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(raw));
  }
  const auto scripts = embedded::migrations();
  for (int n = 0; n < version; ++n) {
    const std::string script(scripts[static_cast<std::size_t>(n)].bytes);
    if (sqlite3_exec(raw, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(sqlite_copy_error(raw));
    }
  }
  ++builds;
  return describe_schema(raw);
}

std::expected<void, std::string> compare_with_reference(sqlite3* connection, int version) {
  auto& cache = reference_cache();
  std::unique_lock lock(cache.mutex);
  if (cache.poisoned) return std::unexpected("Validação de schema indisponível.");
  // A fault while the lock is held leaves the cache unusable for the rest of the process.
  struct PoisonOnFault {
    ReferenceCache& cache;
    int uncaught = std::uncaught_exceptions();
    ~PoisonOnFault() {
      if (std::uncaught_exceptions() > uncaught) cache.poisoned = true;
    }
  } poison{cache};
  auto found = cache.schemas.find(version);
  if (found == cache.schemas.end()) {
    auto reference = TRY(build_reference(version));
    found = cache.schemas.emplace(version, std::move(reference)).first;
  }
  const auto description = TRY(describe_schema(connection));
  if (description != found->second) return std::unexpected(kSchemaDiffers);
  return {};
}

// Bytes 18 and 19 of the header are 2 in a database in WAL mode.
std::expected<bool, std::string> header_says_wal(const std::filesystem::path& path) {
  const auto file = TRY(RegularFile::open(path));
  std::array<unsigned char, 20> header{};
  const ssize_t got = ::pread(file.descriptor(), header.data(), header.size(), 0);
  if (got < 0) return std::unexpected(storage_error(errno, path));
  return got == static_cast<ssize_t>(header.size()) && (header[18] == 2 || header[19] == 2);
}

// The integrity check, the foreign-key check and the fingerprints each read every page; with
// SQLite's default page cache of 2 MiB each reads the file again and rebuilds every page it
// meets. For the verification the connection keeps up to 128 MiB (most of a ten-year
// workshop's indexes), then gets its own setting back. A larger cache during a page copy slows
// the copy, hence not for the whole life of the connection.
class ExaminationCache {
 public:
  explicit ExaminationCache(sqlite3* connection) : connection_(connection) {
    // Without the connection's own setting to give back, the cache stays as it is.
    if (const auto previous = read_pragma_integer(connection, "PRAGMA cache_size")) previous_ = *previous;
    if (previous_) sqlite3_exec(connection, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);
  }
  ~ExaminationCache() {
    if (previous_) {
      const std::string restore = "PRAGMA cache_size=" + std::to_string(*previous_);
      sqlite3_exec(connection_, restore.c_str(), nullptr, nullptr, nullptr);
    }
  }
  ExaminationCache(const ExaminationCache&) = delete;
  ExaminationCache& operator=(const ExaminationCache&) = delete;

 private:
  sqlite3* connection_;
  std::optional<int> previous_;
};

std::expected<void, std::string> check_integrity(sqlite3* connection) {
  StatementHandle integrity;
  if (sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &integrity.statement, nullptr) != SQLITE_OK ||
      sqlite3_step(integrity.statement) != SQLITE_ROW) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(integrity.statement, 0));
  if (!first || std::string_view(first) != "ok") return std::unexpected(kIntegrityFailed);
  return {};
}

std::expected<void, std::string> check_foreign_keys(sqlite3* connection) {
  StatementHandle foreign_keys;
  if (sqlite3_prepare_v2(connection, "PRAGMA foreign_key_check", -1, &foreign_keys.statement, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  const int rc = sqlite3_step(foreign_keys.statement);
  if (rc == SQLITE_ROW) return std::unexpected(kForeignKeyViolations);
  if (rc != SQLITE_DONE) return std::unexpected(std::string(sqlite3_errmsg(connection)));
  return {};
}

std::expected<SqlState, std::string> compute_state(sqlite3* connection) {
  SqlState state;
  state.schema_version = TRY(read_pragma_integer(connection, "PRAGMA user_version"));
  if (state.schema_version < 1 || state.schema_version > db::kSchemaVersion) {
    return std::unexpected("Schema não suportado. Não foi aplicada nenhuma migration ao backup.");
  }
  std::vector<std::string> names;
  {
    StatementHandle tables;
    if (sqlite3_prepare_v2(connection, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name", -1,
                           &tables.statement, nullptr) != SQLITE_OK) {
      return std::unexpected(sqlite_copy_error(connection));
    }
    while (true) {
      const int rc = sqlite3_step(tables.statement);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return std::unexpected(std::string(sqlite3_errmsg(connection)));
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables.statement, 0));
      names.emplace_back(name ? name : "");
    }
  }
  for (const auto& name : names) state.tables.emplace(name, TRY(table_state(connection, name)));
  state.schema_sha256 =
      TRY(table_state(connection, "sqlite_schema", std::vector<std::string>{"type", "name", "tbl_name", "sql"})).sha256;
  return state;
}

// A second examination connection to the file under `connection`, on which the integrity check
// reads the same committed content. None when `connection` holds a transaction (its snapshot
// cannot be shared), has no file, or the file cannot be examined so (a WAL file, say): the
// checks then all run on `connection`.
std::optional<Connection> integrity_sibling(sqlite3* connection) {
  if (sqlite3_get_autocommit(connection) == 0) return std::nullopt;
  const char* file = sqlite3_db_filename(connection, "main");
  if (file == nullptr || *file == '\0') return std::nullopt;
  auto sibling = open_database_read_only(file);
  if (!sibling) return std::nullopt;
  return std::move(*sibling);
}

}  // namespace

std::expected<int, std::string> read_pragma_integer(sqlite3* connection, const char* pragma) {
  StatementHandle row;
  if (sqlite3_prepare_v2(connection, pragma, -1, &row.statement, nullptr) != SQLITE_OK ||
      sqlite3_step(row.statement) != SQLITE_ROW) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  return sqlite3_column_int(row.statement, 0);
}

int reference_builds() { return builds.load(); }

std::expected<Connection, std::string> open_database_read_only(const std::filesystem::path& path) {
  TRY(reject_links(path));
  if (TRY(header_says_wal(path))) {
    return std::unexpected(sqlite_copy_error("o arquivo está em modo WAL; abri-lo criaria arquivos -wal e -shm"));
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_copy_error(raw));
  TRY(db::harden_connection(raw));
  if (sqlite3_busy_timeout(raw, kVerificationBusyTimeoutMs) != SQLITE_OK ||
      sqlite3_exec(raw, "PRAGMA query_only=ON;PRAGMA trusted_schema=OFF;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(raw));
  }
  return connection;
}

std::expected<SqlState, std::string> verify_database_file(sqlite3* connection) {
  const ExaminationCache cache(connection);
  const int version = TRY(read_pragma_integer(connection, "PRAGMA user_version"));
  if (version < 1 || version > db::kSchemaVersion) return std::unexpected(kSchemaUnsupported);
  TRY(compare_with_reference(connection, version));

  // The integrity check is the longest read and needs nothing of the others, so it runs on a
  // connection of its own beside the foreign-key check and the state; the answer is still the
  // first failing check in order: integrity, foreign keys, state.
  auto sibling = integrity_sibling(connection);
  if (!sibling) {
    TRY(check_integrity(connection));
    TRY(check_foreign_keys(connection));
    return compute_state(connection);
  }
  std::expected<void, std::string> integrity;
  std::jthread checking([&] {
    const ExaminationCache sibling_cache(sibling->get());
    integrity = check_integrity(sibling->get());
  });
  auto rest = [&]() -> std::expected<SqlState, std::string> {
    TRY(check_foreign_keys(connection));
    return compute_state(connection);
  }();
  checking.join();
  TRY(integrity);
  return rest;
}

}  // namespace velno::maintenance
