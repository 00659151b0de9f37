// The one byte copy of the maintenance area: photos, thumbnails and every other file it copies
// between folders go through copy_file_bytes.
#pragma once

#include <unistd.h>

#include <expected>
#include <filesystem>
#include <string>

#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

// The kernel's in-kernel copy (copy_file_range's shape).
using CopyRangeCall = decltype(&::copy_file_range);

// Copies the open `source` from its start into the new file `target` (mode 0600; nothing may
// exist there), flushed when `durability` asks. The in-kernel copy is tried first; where it
// cannot serve (another file system: EXDEV, EOPNOTSUPP, ENOSYS, EINVAL, EBADF; or it copies
// nothing before the source's end) the rest goes through a read/write loop. The storage
// sentence on failure; a partly written target stays.
std::expected<void, std::string> copy_file_bytes(int source, const std::filesystem::path& target,
                                                 Durability durability);

// Replaces the in-kernel copy while it lives, so that tests stand for file systems (another
// device, a full disk) this machine lacks. One at a time.
class ScopedCopyRangeCall {
 public:
  explicit ScopedCopyRangeCall(CopyRangeCall call);
  ~ScopedCopyRangeCall();
  ScopedCopyRangeCall(const ScopedCopyRangeCall&) = delete;
  ScopedCopyRangeCall& operator=(const ScopedCopyRangeCall&) = delete;
};

}  // namespace velno::maintenance
