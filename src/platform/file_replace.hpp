// Replacing a file the user chose without ever showing it half-written: a new temporary file
// in the target's folder, written whole, flushed to the disk, renamed over the target in one
// step, then the folder flushed. Also the plain exclusive creation of a new file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>

namespace velno::platform {

// The step at which a replace failed; the caller words its own sentence for each.
enum class ReplaceStage : std::uint8_t {
  create,  // no temporary file could be created in the folder
  write,   // writing or flushing the temporary file failed
  commit,  // the final rename failed
};

// The replacing rename, replaceable so tests can make it fail. Answers 0 or -1 with errno set,
// as rename(2) does.
using RenameStep = std::function<int(const char* from, const char* to)>;

// Writes `bytes` to `target` through a temporary file named ".tmp" and six random letters or
// digits, created exclusively (never opening an existing file) in `folder` with mode 0666 less
// the process's umask. On failure the temporary file is removed and an existing `target` is
// left exactly as it was; the stage says where it failed. A failing flush of the folder after
// the rename is not a failure: the file is already complete in place, and some file systems
// refuse to flush folders.
std::expected<void, ReplaceStage> replace_file(const std::filesystem::path& folder,
                                               const std::filesystem::path& target,
                                               std::span<const std::uint8_t> bytes, const RenameStep& rename = {});

// Creates `target` only if no file of that name exists (an existing file or link is never
// opened), with mode `mode` less the umask, writes `bytes` whole, flushes the file and its
// folder to the disk and closes it. `create`: it could not be created (nothing was made);
// `write`: writing, flushing or closing failed, and the file it made has been removed.
std::expected<void, ReplaceStage> create_new_file(const std::filesystem::path& target,
                                                  std::span<const std::uint8_t> bytes, unsigned mode = 0666);

}  // namespace velno::platform
