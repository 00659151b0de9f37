// Replacing a file through a flushed temporary file and one rename (see file_replace.hpp).
#include "platform/file_replace.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

namespace velno::platform {

namespace {

constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A name taken by another file is drawn again; this many clashes in a row mean something else
// is wrong with the folder.
constexpr int kNameAttempts = 32;

// ".tmp" and six random letters or digits; none when the system's random source fails.
std::optional<std::string> temporary_name() {
  std::array<unsigned char, 6> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t got = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  std::string name = ".tmp";
  // The slight bias of a plain modulo does not matter for a name that only has to be unlikely
  // to clash.
  for (unsigned char byte : random) name += kNameLetters[byte % kNameLetters.size()];
  return name;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

void flush_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, ReplaceStage> replace_file(const std::filesystem::path& folder,
                                               const std::filesystem::path& target,
                                               std::span<const std::uint8_t> bytes, const RenameStep& rename) {
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    const auto name = temporary_name();
    if (!name) return std::unexpected(ReplaceStage::create);
    temporary = folder / *name;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::unexpected(ReplaceStage::create);
  }
  if (fd < 0) return std::unexpected(ReplaceStage::create);

  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  // close(2) may report a deferred write error (network file systems); it counts as one.
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return std::unexpected(ReplaceStage::write);
  }
  const int renamed = rename ? rename(temporary.c_str(), target.c_str()) : std::rename(temporary.c_str(), target.c_str());
  if (renamed != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(ReplaceStage::commit);
  }
  flush_folder(folder);
  return {};
}

std::expected<void, ReplaceStage> create_new_file(const std::filesystem::path& target,
                                                  std::span<const std::uint8_t> bytes, unsigned mode) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return std::unexpected(ReplaceStage::create);
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    ::unlink(target.c_str());
    return std::unexpected(ReplaceStage::write);
  }
  flush_folder(target.parent_path());
  return {};
}

}  // namespace velno::platform
