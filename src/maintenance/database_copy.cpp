// Database copies (see database_copy.hpp).
#include "maintenance/database_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "db/hardening.hpp"
#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

namespace {

// Copying 256 pages per step gives the loop a chance to pause between steps instead of holding the
// source for the whole copy.
constexpr int kPagesPerStep = 256;
constexpr auto kBusyPause = std::chrono::milliseconds(20);
// The limit is for one uninterrupted run of busy or locked steps: any successful step resets it,
// so a long copy with short busy spells never times out. Example: about 500 pauses of 20 ms, plus
// the steps' own time, reach 10 s.
constexpr auto kLongestBusyRun = std::chrono::seconds(10);
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

std::expected<Connection, std::string> create_copy_file(const std::filesystem::path& path) {
  // O_EXCL with O_NOFOLLOW fails on any existing entry, a link included, so the copy never
  // overwrites a file or writes through a link; the descriptor only creates the file, and SQLite
  // then opens it without its create flag.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(storage_error(errno, path));
  ::close(fd);
  flush_folder(path.parent_path());
  // c_str stops at the first NUL, so SQLite would open a different, shorter name.
  if (path.native().find('\0') != std::string::npos) return std::unexpected(sqlite_copy_error("path holds a NUL"));
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // Wrapped before the result is checked because sqlite3_open_v2 can hand back a handle even when
  // it fails.
  Connection connection(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_copy_error(raw));
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return connection;
}

std::expected<void, std::string> copy_database(sqlite3* source, sqlite3* destination, bool to_rollback_journal,
                                               Durability durability, const CopyPacing& pacing) {
  TRY(db::harden_connection(destination));
  const char* synchronous = durability == Durability::flushed ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=OFF;";
  if (sqlite3_busy_timeout(destination, kBusyTimeoutMs) != SQLITE_OK ||
      sqlite3_exec(destination, synchronous, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(destination));
  }
  sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
  // On failure SQLite leaves the error on the destination connection, hence the message from
  // there.
  if (!backup) return std::unexpected(sqlite_copy_error(destination));
  std::optional<std::chrono::steady_clock::time_point> busy_since;
  while (true) {
    const int rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc == SQLITE_OK) {
      busy_since.reset();
    } else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      const auto now = pacing.now();
      if (!busy_since) busy_since = now;
      if (now - *busy_since > kLongestBusyRun) {
        sqlite3_backup_finish(backup);
        return std::unexpected(kSqliteBusy);
      }
      pacing.sleep(kBusyPause);
    } else if (rc == SQLITE_DONE) {
      sqlite3_backup_finish(backup);
      break;
    } else {
      // A full disk is told as such, with the copy's path: the user can free space or pick another.
      const char* path = sqlite3_db_filename(destination, "main");
      // Masking with 0xff reduces an extended result code to its primary code; a full disk becomes
      // the ENOSPC storage sentence.
      auto failure = (rc & 0xff) == SQLITE_FULL ? storage_error(ENOSPC, path ? path : "")
                                                : sqlite_copy_error(sqlite3_errstr(rc));
      sqlite3_backup_finish(backup);
      return std::unexpected(std::move(failure));
    }
  }
  // Without the switch the destination keeps whatever journal mode the copy gave it.
  if (!to_rollback_journal) return {};
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(destination, "PRAGMA journal_mode=DELETE", -1, &statement, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(destination));
  }
  const int rc = sqlite3_step(statement);
  std::string mode;
  if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(destination));
  if (mode != "delete") return std::unexpected("Não foi possível fechar uma cópia SQLite independente de WAL.");
  return {};
}

}  // namespace velno::maintenance
