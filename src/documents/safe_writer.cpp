// The shared writer of user files (see safe_writer.hpp).
#include "documents/safe_writer.hpp"

#include <algorithm>

namespace velno::documents {

std::expected<void, std::string> write_user_file(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes,
                                                 const WriterSentences& sentences,
                                                 const platform::RenameStep& rename) {
  const std::filesystem::path folder = target.parent_path();
  // A bare name such as "a.pdf" has an empty parent path, and a root such as "/" has no filename;
  // both stop here before the platform call.
  if (folder.empty() || !target.has_filename()) return std::unexpected(std::string(kInvalidFolder));
  auto replaced = platform::replace_file(folder, target, bytes, rename);
  if (replaced) return {};
  // Each failed stage picks the caller's sentence; commit, and any stage the switch does not name,
  // falls through to the commit sentence below.
  switch (replaced.error()) {
    case platform::ReplaceStage::create: return std::unexpected(std::string(sentences.create));
    case platform::ReplaceStage::write: return std::unexpected(std::string(sentences.write));
    case platform::ReplaceStage::commit: break;
  }
  return std::unexpected(std::string(sentences.commit));
}

bool has_extension(const std::filesystem::path& path, std::string_view extension) {
  const std::string found = path.extension().string();
  // extension() keeps the leading dot, so ".PDF" matches "pdf" by size (4 = 3 + 1) and then by
  // comparing from the second character; a path ending in "." matches only an empty extension.
  return found.size() == extension.size() + 1 &&
         std::equal(extension.begin(), extension.end(), found.begin() + 1, [](char wanted, char got) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(wanted) == lower(got);
         });
}

}  // namespace velno::documents
