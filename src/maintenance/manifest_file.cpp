// The manifest file (see manifest_file.hpp).
#include "maintenance/manifest_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "json/json_text.hpp"
#include "maintenance/record_writer.hpp"
#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

std::string manifest_text(const Manifest& manifest) {
  // true asks the writer for the indented form; summary_json passes false for compact text.
  ManifestWriter writer(true);
  writer.write(manifest);
  return writer.take();
}

std::expected<void, std::string> write_manifest_file(const std::filesystem::path& path, const Manifest& manifest,
                                                     std::uint64_t limit) {
  const std::string text = manifest_text(manifest);
  // The limit is checked on the finished text before anything is opened, so a manifest that is too
  // large leaves no file behind.
  if (text.size() > limit) return std::unexpected(kManifestTooLarge);
  // O_EXCL and O_NOFOLLOW make an existing file or a link at the path fail the open rather than be
  // overwritten or followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(storage_error(errno, path));
  if (!write_all(fd, text) || ::fsync(fd) != 0) {
    // errno is saved before close, which may change it, so the write or flush failure is the one
    // reported.
    const int failure = errno;
    ::close(fd);
    return std::unexpected(storage_error(failure, path));
  }
  if (::close(fd) != 0) return std::unexpected(storage_error(errno, path));
  // Flushing the parent folder makes the new file's name durable, not only its bytes.
  flush_folder(path.parent_path());
  return {};
}

std::expected<Manifest, std::string> parse_manifest(std::string_view bytes) {
  return json::read_stored_text<Manifest>(bytes);
}

std::expected<std::string, std::string> summary_json(const BackupSummary& summary) {
  std::string directory;
  // The path is encoded on its own first, so a path that is not UTF-8 fails here before the object
  // is begun.
  if (!json::append_json_string(directory, summary.directory)) {
    return std::unexpected(std::string("invalid UTF-8 byte in the folder's path"));
  }
  ManifestWriter writer(false);
  writer.object(false, [&] {
    // The already quoted string from above is put in as it stands.
    writer.key("directory"), writer.raw(directory);
    writer.key("manifest_sha256"), writer.text(summary.manifest_sha256);
    writer.key("manifest"), writer.write(summary.manifest);
  });
  return writer.take();
}

}  // namespace velno::maintenance
