// A small installation for the maintenance tests: a data folder with a live database opened as
// start-up opens it, a few photo rows with their files, and a destination folder beside it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <iterator>
#include <string>

#include "db/database.hpp"
#include "db/lock.hpp"
#include "maintenance/live_data.hpp"
#include "maintenance/restore_marker.hpp"
#include "support/scratch_folder.hpp"

namespace velno::test {

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void exec_sql(sqlite3* connection, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (message ? message : "");
  }
  sqlite3_free(message);
}

// A photo row of inspection "i1" and its photo's and thumbnail's files in `media`.
inline void insert_photo(sqlite3* connection, const std::filesystem::path& media, const std::string& id) {
  exec_sql(connection, photo_row_sql(id));
  write_photo_files(media, id);
}

class Installation {
 public:
  Installation() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(destination());
    reopen();
  }

  // Closes the live connection, as the end of the process does.
  void close() { database_.reset(); }
  // Opens the live database as start-up does.
  void reopen() {
    auto opened = db::open_database(database_path());
    if (!opened) throw std::runtime_error(opened.error());
    database_ = std::make_unique<db::Database>(std::move(*opened));
    database_->set_restore_pending_check(maintenance::is_restore_pending);
  }

  std::filesystem::path data() const { return scratch_.path() / "dados"; }
  std::filesystem::path database_path() const { return data() / "vezivud.sqlite3"; }
  std::filesystem::path media() const { return data() / "inspection-media"; }
  std::filesystem::path destination() const { return scratch_.path() / "destino"; }
  const std::filesystem::path& root() const { return scratch_.path(); }
  db::Database& database() { return *database_; }
  db::DatabaseGuard guard() { return std::move(*db::acquire_database(*database_)); }

  void exec(const std::string& sql) {
    auto held = guard();
    exec_sql(held.connection(), sql);
  }

  // A photo row of one inspection with its photo and thumbnail files.
  void add_photo(const std::string& id) {
    auto held = guard();
    insert_photo(held.connection(), media(), id);
  }

 private:
  ScratchFolder scratch_;
  std::unique_ptr<db::Database> database_;
};

// The in-kernel copy of a full disk (see maintenance::ScopedCopyRangeCall).
inline ssize_t disk_full(int, off64_t*, int, off64_t*, std::size_t, unsigned) {
  errno = ENOSPC;
  return -1;
}

// The in-kernel copy of a disk full only where a target's path holds `full_disk_part`.
inline std::string full_disk_part;
inline ssize_t disk_full_there(int in, off64_t* in_offset, int out, off64_t* out_offset, std::size_t length,
                               unsigned flags) {
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(out));
  if (target.string().find(full_disk_part) != std::string::npos) {
    return disk_full(in, in_offset, out, out_offset, length, flags);
  }
  return ::copy_file_range(in, in_offset, out, out_offset, length, flags);
}

inline constexpr auto kPhotoA = "1b4e28ba-2fa1-4d2e-883f-0016d3cca427";
inline constexpr auto kPhotoB = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

}  // namespace velno::test
