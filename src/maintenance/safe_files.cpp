// The safe file primitives (see safe_files.hpp).
#include "maintenance/safe_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/ids.hpp"
#include "maintenance/sha256.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// Sentences returned by safe_relative_path, one for each family of refusal; they are passed to
// std::unexpected as they stand.
constexpr auto kRelativeInvalid = "Caminho relativo inválido no backup.";
constexpr auto kOutsideSet = "Caminho fora do conjunto de backup.";
constexpr auto kUnsafeName = "Nome de arquivo inseguro no backup.";
constexpr std::size_t kHashBlock = 65536;

// `path` with a leading $HOME replaced by the home's resolved path (when they differ).
fs::path with_resolved_home(const fs::path& path) {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return path;
  const fs::path home_path = fs::path(home).lexically_normal();
  auto home_part = home_path.begin();
  auto path_part = path.begin();
  // Compares the home's components with the path's leading ones; the empty component that a
  // trailing "/" leaves ends the walk. A path shorter than the home, or one that differs from it,
  // comes back unchanged.
  for (; home_part != home_path.end() && !home_part->empty(); ++home_part, ++path_part) {
    if (path_part == path.end() || *path_part != *home_part) return path;
  }
  std::error_code error;
  fs::path resolved = fs::canonical(home_path, error);
  // When resolving fails or finds no link, nothing is rewritten. Otherwise the path's remaining
  // components are appended to the resolved home.
  if (error || resolved == home_path) return path;
  for (; path_part != path.end(); ++path_part) {
    if (!path_part->empty()) resolved /= *path_part;
  }
  return resolved;
}

bool is_reserved_stem(std::string_view segment) {
  std::string stem(segment.substr(0, segment.find('.')));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

}  // namespace

std::string storage_error(int error_number, const fs::path& path) { return storage_failure(error_number, path); }

// Generic and system categories carry an errno value, so they share the errno wording. Any other
// category falls back to its own message text.
std::string storage_error(const std::error_code& error, const fs::path& path) {
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    return storage_error(error.value(), path);
  }
  return std::string(kStorageFailure) + error.message() + (path.empty() ? "" : ": " + path.string());
}

std::string sqlite_copy_error(std::string_view text) { return std::string(kSqliteFailure) + std::string(text); }

std::string sqlite_copy_error(sqlite3* connection) {
  // A null handle has no error message to ask for, so the fixed text "out of memory" is used
  // instead.
  return sqlite_copy_error(connection ? sqlite3_errmsg(connection) : "out of memory");
}

std::expected<void, std::string> reject_links(const fs::path& path) {
  std::error_code error;
  // Made absolute so that the walk below climbs to "/" and never stops at a relative prefix.
  fs::path level = fs::absolute(path, error);
  if (error) return std::unexpected(storage_error(error, path));
  level = with_resolved_home(level);
  while (true) {
    struct stat status {};
    // lstat examines the entry itself, so a link is seen as a link at its own level. A missing
    // level fails here with its errno.
    if (::lstat(level.c_str(), &status) != 0) return std::unexpected(storage_error(errno, level));
    if (S_ISLNK(status.st_mode)) return std::unexpected(std::string(kLinksRefused));
    fs::path parent = level.parent_path();
    // Stops after "/" has been checked, since the parent of the root is the root itself.
    if (parent == level || parent.empty()) return {};
    level = std::move(parent);
  }
}

// The source is left with -1, so its destructor does not close the descriptor this object now
// owns.
RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<RegularFile, std::string> RegularFile::open(const fs::path& path) {
  TRY(reject_links(path));
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return std::unexpected(storage_error(error, path));
  const fs::path folder = absolute.parent_path();
  const fs::path name = absolute.filename();
  if (name.empty()) return std::unexpected(std::string(kNotRegularFile));
  // O_NOFOLLOW on the folder refuses a link in its last component (ELOOP), even one swapped in
  // after reject_links ran.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return std::unexpected(errno == ELOOP ? std::string(kLinksRefused) : storage_error(errno, folder));
  const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // errno is saved before fstatat and close can overwrite it.
  const int open_error = errno;
  // Sockets (ENXIO) and some devices cannot be opened at all: what they are decides the answer.
  struct stat entry {};
  // When the open itself fails, lstat-like information on the name decides the answer: a socket or
  // device is reported as not a regular file. A link, or a name that cannot be examined, keeps the
  // open's own error.
  const bool irregular = fd < 0 && ::fstatat(folder_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                         !S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode);
  ::close(folder_fd);
  if (irregular) return std::unexpected(std::string(kNotRegularFile));
  if (fd < 0) return std::unexpected(open_error == ELOOP ? std::string(kLinksRefused) : storage_error(open_error, path));
  // Wrapped at once, so every failing return below closes the descriptor through the destructor.
  RegularFile file(fd, 0);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(storage_error(errno, path));
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string(kNotRegularFile));
  // Regular files never block; reads go back to the ordinary blocking mode.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // The size comes from the same descriptor that will be read, so size and hash describe one
  // opened file.
  file.size_ = static_cast<std::uint64_t>(status.st_size);
  return file;
}

std::expected<std::string, std::string> hash_open_file(int fd, const fs::path& path) {
  // One 64 KiB buffer per thread, reused across every call instead of being allocated per file.
  thread_local std::vector<unsigned char> block(kHashBlock);
  Sha256 hash;
  while (true) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    // Interrupted reads are retried; a read of 0 bytes marks the end of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(storage_error(errno, path));
    if (got == 0) return hash.hex_digest();
    hash.update(block.data(), static_cast<std::size_t>(got));
  }
}

std::expected<std::string, std::string> hash_file_sha256(const fs::path& path) {
  const auto file = TRY(RegularFile::open(path));
  return hash_open_file(file.descriptor(), path);
}

std::expected<FileEntry, std::string> require_regular_file(const fs::path& path, std::string_view relative_name) {
  const auto file = TRY(RegularFile::open(path));
  auto digest = TRY(hash_open_file(file.descriptor(), path));
  return FileEntry{std::string(relative_name), file.size(), std::move(digest)};
}

std::expected<std::string, std::string> safe_relative_path(std::string_view text) {
  // The length-3 view keeps the NUL inside the search set; a plain literal would stop the set
  // before it.
  if (text.empty() || text.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) {
    return std::unexpected(kRelativeInvalid);
  }
  if (text.front() == '/') return std::unexpected(kOutsideSet);
  const std::string_view first = text.substr(0, text.find('/'));
  // Refuses "." as the first component, for example "./a"; a later "." is caught below as a name
  // ending in ".".
  if (first == ".") return std::unexpected(kOutsideSet);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    // Each "/"-separated segment is checked, so "a/../b" and a trailing ".." are both refused. The
    // loop ends when start passes the text's end.
    if (text.substr(start, end - start) == "..") return std::unexpected(kOutsideSet);
    start = end + 1;
  }
  start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view segment = text.substr(start, end - start);
    if (!segment.empty() && (segment.back() == ' ' || segment.back() == '.')) return std::unexpected(kUnsafeName);
    // The stem before the first "." is compared in upper case. Example: "docs/con.txt" and
    // "COM1.log" are refused, "COM10" is not.
    if (is_reserved_stem(segment)) return std::unexpected(kUnsafeName);
    start = end + 1;
  }
  return std::string(text);
}

bool path_is_within(const fs::path& candidate, const fs::path& base) {
  const std::string& inner = candidate.native();
  std::string_view outer = base.native();
  while (!outer.empty() && outer.back() == '/') outer.remove_suffix(1);
  if (inner == outer) return true;
  // The separator check keeps "/data2" out of "/data" while "/data/x" is inside it.
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A zero-byte write leaves errno unset, so EIO is set and callers can always report a cause.
      if (done == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

namespace {

// One-step rename that never replaces; ENOSYS/EINVAL (a file system without the flag) falls
// back to a hard link, which fails on an existing name too, and the removal of the old name.
int rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only a missing flag (EINVAL or ENOSYS) falls back to the link method; EEXIST and every other
  // failure is returned as is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat status {};
  if (::lstat(from.c_str(), &status) != 0) return errno;
  // Folders cannot be hard-linked, so they are not moved without the flag.
  if (S_ISDIR(status.st_mode)) return EINVAL;
  // linkat fails with EEXIST when `to` exists, which keeps the no-replace rule on the fallback
  // path.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

std::expected<void, std::string> write_new_file_whole(const fs::path& path, std::string_view text) {
  const fs::path folder = path.parent_path();
  // A hidden name with a fresh record id, so concurrent writers and stray leftovers never collide
  // with each other; O_EXCL below refuses any name that is already taken.
  const fs::path temporary = folder / ("." + path.filename().string() + ".tmp-" + new_record_id());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(storage_error(errno, path));
  // The fsync comes before the rename, so the name never appears with content that is not yet on
  // disk. errno is saved before close and unlink can change it.
  if (!write_all(fd, text) || ::fsync(fd) != 0) {
    const int failure = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(storage_error(failure, path));
  }
  if (::close(fd) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(storage_error(failure, path));
  }
  // Failures name `path` rather than the temporary file.
  if (const int failure = rename_noreplace(temporary, path); failure != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(storage_error(failure, path));
  }
  flush_folder(folder);
  return {};
}

std::expected<void, std::string> rename_without_replace(const fs::path& from, const fs::path& to) {
  if (const int failure = rename_noreplace(from, to); failure != 0) return std::unexpected(storage_error(failure, to));
  flush_folder(to.parent_path());
  // Flushes the source folder as well when it differs, so the removal of the old entry also
  // reaches the disk.
  if (from.parent_path() != to.parent_path()) flush_folder(from.parent_path());
  return {};
}

void flush_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or flush the folder is silently ignored.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace velno::maintenance
