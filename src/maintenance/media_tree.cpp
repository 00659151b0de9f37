// Photo folders as trees (see media_tree.hpp).
#include "maintenance/media_tree.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/ids.hpp"
#include "common/text.hpp"
#include "maintenance/file_copy.hpp"
#include "maintenance/parallel_files.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr auto kInvalidMediaFolder = "Pasta de fotografias inválida.";
constexpr auto kNameNotRepresentable = "Nome de mídia não representável.";

// A file found by the walk, waiting to be hashed or copied: `full` is its path on disk, `relative`
// the "/" separated name its entry gets.
struct FileToHash {
  fs::path full;
  std::string relative;
  std::uint64_t bytes = 0;  // as listed, before the file is opened
  // False for an entry that is neither folder nor link nor regular file (a pipe, a socket, a
  // device).
  bool regular = true;
};

// The walk of one folder: folders appended to `folders`, files to `files` (hashed later).
struct Walk {
  std::vector<std::string> folders;
  std::vector<FileToHash> files;

  // Recurses depth first and appends each folder's name before its contents, so a parent always
  // comes before its children, both here and after a byte-order sort ("a" sorts before "a/b").
  std::expected<void, std::string> folder(const fs::path& path, const std::string& relative, std::size_t depth) {
    // The root is depth 0, so a folder at exactly kMaxMediaDepth is still listed and only one
    // deeper fails.
    if (depth > kMaxMediaDepth) return std::unexpected(kMediaTooDeep);
    std::error_code error;
    fs::directory_iterator entries(path, error);
    if (error) return std::unexpected(storage_error(error, path));
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
      if (error) return std::unexpected(storage_error(error, path));
      const fs::path full = entries->path();
      const std::string name = full.filename().native();
      std::string child = relative.empty() ? name : relative + "/" + name;
      struct stat status {};
      // lstat rather than stat, so a link is seen as a link and refused instead of being followed.
      if (::lstat(full.c_str(), &status) != 0) return std::unexpected(storage_error(errno, full));
      if (S_ISLNK(status.st_mode)) return std::unexpected(kLinksRefused);
      // UTF-8 is checked on the whole relative name before the path rules run, so such a name gets
      // its own sentence.
      if (!is_valid_utf8(child)) return std::unexpected(kNameNotRepresentable);
      TRY(safe_relative_path(child));
      if (S_ISDIR(status.st_mode)) {
        folders.push_back(child);
        TRY(folder(full, child, depth + 1));
      } else {
        // Everything that is not a folder lands here, with its size as lstat saw it at listing
        // time.
        files.push_back({full, std::move(child), static_cast<std::uint64_t>(status.st_size), S_ISREG(status.st_mode)});
      }
      // Folders and files are counted together after each entry, so the walk fails at the first
      // entry over the limit without listing the rest.
      if (folders.size() + files.size() > kMaxMediaObjects) return std::unexpected(kMediaTooLarge);
    }
    return {};
  }
};

// The entries of `files`, made on `threads` threads; the first failure in list order is answered.
template <class Entry>
std::expected<std::vector<FileEntry>, std::string> hash_all(const std::vector<FileToHash>& files, std::size_t threads,
                                                            Entry entry) {
  // One slot per file, written only at its own index, so the threads touch different elements.
  std::vector<std::optional<std::expected<FileEntry, std::string>>> results(files.size());
  parallel_for(files.size(), threads, [&](std::size_t i) { results[i] = entry(i); });
  std::vector<FileEntry> entries;
  entries.reserve(files.size());
  // Results are read in list order once the threads are done, so the failure answered is the first
  // in that order, not the first in time.
  for (auto& result : results) {
    if (!*result) return std::unexpected(std::move(result->error()));
    entries.push_back(std::move(**result));
  }
  return entries;
}

}  // namespace

// The same walk as scan_media_tree, but no file is opened or hashed (sha256 stays empty) and every
// failure becomes nullopt; an absent root is an empty tree that is not present.
std::optional<MediaTree> scan_media_shape(const fs::path& root) {
  struct stat status {};
  if (::stat(root.c_str(), &status) != 0) {
    if (errno == ENOENT) return MediaTree{};
    return std::nullopt;
  }
  Walk walk;
  // Evaluated left to right: a root that is not a folder, then links, then the walk; any one of
  // them fails the whole shape.
  if (!S_ISDIR(status.st_mode) || !reject_links(root) || !walk.folder(root, "", 0)) return std::nullopt;
  MediaTree tree{true, std::move(walk.folders), {}};
  for (auto& file : walk.files) {
    // Here a non-regular file fails the shape at once; scan_media_tree leaves it to
    // require_regular_file.
    if (!file.regular) return std::nullopt;
    tree.files.push_back({std::move(file.relative), file.bytes, ""});
  }
  // Both lists are sorted by byte order, so two scans of the same tree compare equal whatever
  // order the listing gave.
  std::sort(tree.directories.begin(), tree.directories.end());
  std::sort(tree.files.begin(), tree.files.end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
  return tree;
}

// Compares presence, folders, and each file's path and size, ignoring sha256 since a shape has
// none: a photo rewritten at the same size is not caught here.
bool differs_in_shape(const MediaTree& shape, const MediaTree& expected) {
  return shape.present != expected.present || shape.directories != expected.directories ||
         !std::ranges::equal(shape.files, expected.files, [](const FileEntry& a, const FileEntry& b) {
           return a.path == b.path && a.bytes == b.bytes;
         });
}

std::expected<MediaTree, std::string> scan_media_tree(const fs::path& root) {
  struct stat status {};
  if (::stat(root.c_str(), &status) != 0) {
    if (errno == ENOENT) return MediaTree{};
    return std::unexpected(system_error_text(errno));
  }
  // Links are checked before the kind of the root, so their sentence comes first.
  TRY(reject_links(root));
  if (!S_ISDIR(status.st_mode)) return std::unexpected(kInvalidMediaFolder);
  Walk walk;
  const auto walked = walk.folder(root, "", 0);
  // Files met before a failure of the walk are hashed first: their failure comes earlier.
  auto files = TRY(hash_all(walk.files, hashing_threads(), [&](std::size_t i) {
    return require_regular_file(walk.files[i].full, walk.files[i].relative);
  }));
  TRY(walked);
  std::sort(walk.folders.begin(), walk.folders.end());
  std::sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
  return MediaTree{true, std::move(walk.folders), std::move(files)};
}

std::expected<void, std::string> verify_media_copy(const fs::path& source, const fs::path& destination,
                                                   const MediaTree& expected, Durability durability) {
  // A source with no photo folder needs no destination, so nothing is made.
  if (!expected.present) return {};
  // EEXIST is not tolerated for the destination itself, so a folder left there makes the copy
  // fail.
  if (::mkdir(destination.c_str(), 0700) != 0) return std::unexpected(storage_error(errno, destination));
  // A scan lists every folder after its parent, so each is made in one step, private like
  // the data folder itself.
  for (const auto& folder : expected.directories) {
    const fs::path made = destination / TRY(safe_relative_path(folder));
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(storage_error(errno, made));
  }
  std::vector<FileToHash> files;
  for (const auto& entry : expected.files) {
    // bytes and regular keep their defaults; copy_one takes size and digest from the opened file.
    files.push_back({source / TRY(safe_relative_path(entry.path)), entry.path});
  }
  const auto copy_one = [&](std::size_t i) -> std::expected<FileEntry, std::string> {
    const FileEntry& wanted = expected.files[i];
    // The same open file is hashed and then copied (copy_file_bytes seeks back to its start), so a
    // photo changed since it was listed shows up as a mismatch.
    const auto file = TRY(RegularFile::open(files[i].full));
    FileEntry found{wanted.path, file.size(), TRY(hash_open_file(file.descriptor(), files[i].full))};
    // Compares path, size and digest: a photo edited without changing its size still differs by
    // sha256.
    if (found != wanted) return std::unexpected(kPhotoChanged);
    TRY(copy_file_bytes(file.descriptor(), destination / files[i].relative, durability));
    return found;
  };
  // A flushed copy mostly waits on the disk's flushes, so more of them are in flight at once.
  TRY(hash_all(files, durability == Durability::flushed ? kDiskWaitThreads : hashing_threads(), copy_one));
  if (durability == Durability::flushed) {
    // Deepest folders first, so that each folder's entries are on the disk before its parent's.
    for (auto folder = expected.directories.rbegin(); folder != expected.directories.rend(); ++folder) {
      flush_folder(destination / *folder);
    }
    flush_folder(destination);
    // The parent is flushed so that the destination's own name is on the disk.
    flush_folder(destination.parent_path());
  }
  // The finished copy is scanned and hashed again from the disk and must equal `expected` exactly,
  // which also catches entries that are extra or missing.
  if (TRY(scan_media_tree(destination)) != expected) return std::unexpected(kCopyDiffers);
  return {};
}

// Each row with id X must name "X.jpg" and "X.thumb.jpg", and both must be among the tree's file
// paths; the answer is the number of rows checked.
std::expected<std::uint64_t, std::string> verify_referenced_photos(sqlite3* connection, const MediaTree& tree) {
  StatementHandle rows;
  if (sqlite3_prepare_v2(connection, "SELECT id,file_name,thumbnail_name FROM inspection_photos", -1, &rows.statement,
                         nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  sqlite3_stmt* raw = rows.statement;
  // The views point into tree.files, which outlives every use of the set.
  std::unordered_set<std::string_view> paths;
  for (const auto& file : tree.files) paths.insert(file.path);
  const auto text = [&](int column) -> std::optional<std::string> {
    // Only TEXT is accepted: a NULL, an integer or a blob in a column fails instead of being
    // converted by SQLite.
    if (sqlite3_column_type(raw, column) != SQLITE_TEXT) return std::nullopt;
    // The length comes from sqlite3_column_bytes, read after the text, so a value that holds a
    // zero byte is kept whole.
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
  };
  std::uint64_t count = 0;
  while (true) {
    const int rc = sqlite3_step(raw);
    // A table with no rows answers 0.
    if (rc == SQLITE_DONE) return count;
    if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(connection));
    const auto id = text(0);
    if (!id) return std::unexpected(sqlite_copy_error("inspection_photos.id is not text"));
    // The id is checked against the record id format before it is used to build the expected file
    // names.
    if (!parse_record_id(*id)) return std::unexpected("Identificador de fotografia inválido.");
    const auto photo = text(1), thumbnail = text(2);
    if (!photo || !thumbnail) return std::unexpected(sqlite_copy_error("inspection_photos holds a name that is not text"));
    if (*photo != *id + ".jpg" || *thumbnail != *id + ".thumb.jpg" || !paths.contains(*photo) ||
        !paths.contains(*thumbnail)) {
      return std::unexpected(kPhotoMissing);
    }
    ++count;
  }
}

}  // namespace velno::maintenance
