// The file provider over the embedded front end: lookup by key, decompressed per request.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "context/embedded_frontend.hpp"

namespace velno::context {

class FrontendFiles {
 public:
  FrontendFiles(std::span<const embedded::FrontendFileEntry> files,
                std::span<const std::string_view> script_hashes);

  // The table built into this executable.
  static FrontendFiles embedded();

  bool contains(std::string_view key) const { return index_.contains(key); }

  // The file's uncompressed bytes, or nothing when the key is absent or (which a table
  // produced by the build never does) its stream does not decompress to the recorded size.
  std::optional<std::string> read(std::string_view key) const;

  // Script hash entries that apply to a page: the script hash list, then the page's own
  // inline-script hashes (the built page has none).
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

  std::span<const embedded::FrontendFileEntry> entries() const { return files_; }

 private:
  std::span<const embedded::FrontendFileEntry> files_;
  std::span<const std::string_view> script_hashes_;
  std::unordered_map<std::string_view, const embedded::FrontendFileEntry*> index_;
};

}  // namespace velno::context
