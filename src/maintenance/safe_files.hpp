// The safe file primitives of the backups: the two error sentences, the refusal of links, the
// regular-file check with size and SHA-256, the rules for a path relative to a set or a photo
// folder, and whether one folder lies inside another.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/system_error_text.hpp"
#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr std::string_view kSqliteFailure = "Não foi possível validar/copiar o SQLite: ";
inline constexpr auto kLinksRefused = "Links não são aceitos no conjunto de backup.";
inline constexpr auto kNotRegularFile = "O backup contém um objeto que não é arquivo regular.";

// "Falha de armazenamento: " + the system's text (system_error_text), then the path concerned
// when there is one.
std::string storage_error(int error_number, const std::filesystem::path& path = {});
std::string storage_error(const std::error_code& error, const std::filesystem::path& path = {});
// "Não foi possível validar/copiar o SQLite: " + the failure's text (SQLite's own message for
// the connection's last failure).
std::string sqlite_copy_error(std::string_view text);
std::string sqlite_copy_error(sqlite3* connection);

// Checks `path` and every folder above it, up to the root, without following links: a
// symbolic link at any level answers "Links não são aceitos no conjunto de backup."; a level
// that cannot be examined (a missing path included) the storage sentence. A leading part equal
// to $HOME is first replaced by its resolved form, so that a home reached through a system
// link (/home -> /var/home) does not refuse everything under it. Reads only.
std::expected<void, std::string> reject_links(const std::filesystem::path& path);

// A file opened for reading after reject_links, from a descriptor of its folder with
// O_NOFOLLOW|O_NONBLOCK (a link swapped in meanwhile, or a FIFO, never hangs or escapes), and
// proved regular on the opened descriptor. Closed when dropped.
class RegularFile {
 public:
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&&) = delete;
  ~RegularFile();
  int descriptor() const { return fd_; }
  std::uint64_t size() const { return size_; }

  // Links: the sentence of reject_links; anything but a regular file (a folder, FIFO, socket,
  // device): "O backup contém um objeto que não é arquivo regular."; any other failure the
  // storage sentence.
  static std::expected<RegularFile, std::string> open(const std::filesystem::path& path);

 private:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// SHA-256 of the bytes read from an open file to its end, in 64 KiB blocks; a failed read
// answers the storage sentence, naming `path`.
std::expected<std::string, std::string> hash_open_file(int fd, const std::filesystem::path& path);

// The SHA-256 of a regular file's content (RegularFile::open's sentences).
std::expected<std::string, std::string> hash_file_sha256(const std::filesystem::path& path);

// The FileEntry of a regular file under `relative_name`: size from the opened file, then its
// content's SHA-256.
std::expected<FileEntry, std::string> require_regular_file(const std::filesystem::path& path,
                                                           std::string_view relative_name);

// `text` unchanged when it is a safe relative path inside a set; else "Caminho relativo
// inválido no backup." (empty; NUL, ":" or "\"), "Caminho fora do conjunto de backup." (a
// leading "/", a first "." component, a ".." component) or "Nome de arquivo inseguro no
// backup." (a name ending in space or ".", a reserved device name).
std::expected<std::string, std::string> safe_relative_path(std::string_view text);

// True when `candidate` equals `base` or lies below it, comparing the texts byte for byte with
// "/" as the separator (trailing "/" of the base ignored). Callers pass canonical paths.
bool path_is_within(const std::filesystem::path& candidate, const std::filesystem::path& base);

// Writes all of `bytes` to `fd` (short writes and interruptions retried); false with errno set.
bool write_all(int fd, std::string_view bytes);

// Puts `text` at `path` whole or not at all: a temporary file in the same folder is written
// and flushed, then moved to `path` without replacing anything (renameat2 RENAME_NOREPLACE, or
// link and unlink where the file system lacks it), then the folder is flushed. An entry already
// at `path` is left untouched: the storage sentence. The temporary file is removed on failure;
// a crash leaves at most a stray temporary, never a torn `path`.
std::expected<void, std::string> write_new_file_whole(const std::filesystem::path& path, std::string_view text);

// Renames `from` to `to` in one step, failing (the storage sentence) when anything exists at
// `to`; then flushes the folders of both.
std::expected<void, std::string> rename_without_replace(const std::filesystem::path& from,
                                                        const std::filesystem::path& to);

// Whether a copy is flushed to the disk (what is kept) or left to the system's own writing (a
// scratch copy that is read back at once and removed, whose flush would prove nothing more).
enum class Durability { flushed, scratch };

// Forces a folder's entries to the disk after an entry in it was created or renamed; a file
// system that refuses to flush folders is not a failure.
void flush_folder(const std::filesystem::path& folder);

}  // namespace velno::maintenance
