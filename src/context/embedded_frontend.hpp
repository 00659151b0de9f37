// The built front end carried inside the executable (generated at build time from ui/dist).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace velno::embedded {

struct FrontendFileEntry {
  std::string_view key;         // "/" + path below the build output, e.g. "/index.html"
  std::string_view compressed;  // the file's bytes as one Brotli stream
  std::size_t size;             // length of the uncompressed file
};

// Every file of the built front end, sorted by key.
std::span<const FrontendFileEntry> frontend_files();

// "'sha256-…'" for every script file, in ascending byte order.
std::span<const std::string_view> frontend_script_hashes();

}  // namespace velno::embedded
