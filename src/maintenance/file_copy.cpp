// The byte copy (see file_copy.hpp).
#include "maintenance/file_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

std::atomic<CopyRangeCall> copy_range{&::copy_file_range};

// The failures that mean "not between these two files", not "the copy failed".
bool in_kernel_copy_unsupported(int error) {
  return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF;
}

// Copies from the current positions of both files to the source's end; 0 or the errno.
int copy_by_reads(int source, int out) {
  thread_local std::vector<char> buffer(kCopyChunk);
  while (true) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return errno;
  }
}

// Copies in the kernel while it serves; 0 when done, -1 when the rest must be read and
// written, or the errno of a real failure. Positions advance with what was copied.
int copy_in_kernel(int source, int out) {
  struct stat status {};
  if (::fstat(source, &status) != 0) return errno;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t copied = 0;
  const CopyRangeCall call = copy_range.load();
  while (true) {
    const ssize_t done = call(source, nullptr, out, nullptr, kCopyChunk, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return in_kernel_copy_unsupported(errno) ? -1 : errno;
    if (done == 0) return copied < size ? -1 : 0;
    copied += static_cast<std::uint64_t>(done);
  }
}

}  // namespace

std::expected<void, std::string> copy_file_bytes(int source, const fs::path& target, Durability durability) {
  if (::lseek(source, 0, SEEK_SET) != 0) return std::unexpected(storage_error(errno, target));
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return std::unexpected(storage_error(errno, target));
  int failure = copy_in_kernel(source, out);
  if (failure < 0) failure = copy_by_reads(source, out);
  if (failure == 0 && durability == Durability::flushed && ::fsync(out) != 0) failure = errno;
  if (::close(out) != 0 && failure == 0) failure = errno;
  if (failure != 0) return std::unexpected(storage_error(failure, target));
  return {};
}

ScopedCopyRangeCall::ScopedCopyRangeCall(CopyRangeCall call) { copy_range.store(call); }

ScopedCopyRangeCall::~ScopedCopyRangeCall() { copy_range.store(&::copy_file_range); }

}  // namespace velno::maintenance
