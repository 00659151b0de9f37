// The file provider over the embedded front end: lookup by key, decompressed per request.
#include "context/frontend_files.hpp"

#include <brotli/decode.h>

namespace velno::context {

FrontendFiles::FrontendFiles(std::span<const embedded::FrontendFileEntry> files,
                             std::span<const std::string_view> script_hashes)
    : files_(files), script_hashes_(script_hashes) {
  // The index points into the span's storage, not into this object, so copies stay valid while the
  // entries live. With duplicate keys, emplace keeps the first.
  index_.reserve(files.size());
  for (const auto& file : files) index_.emplace(file.key, &file);
}

FrontendFiles FrontendFiles::embedded() {
  return FrontendFiles(embedded::frontend_files(), embedded::frontend_script_hashes());
}

std::optional<std::string> FrontendFiles::read(std::string_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  const auto& entry = *found->second;
  // The buffer has the recorded length. The decoder writes at most `size` bytes and sets `size` to
  // the bytes it produced.
  std::string bytes(entry.size, '\0');
  std::size_t size = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed.size(),
                                              reinterpret_cast<const uint8_t*>(entry.compressed.data()), &size,
                                              reinterpret_cast<uint8_t*>(bytes.data()));
  // A failed or short decompression gives nothing rather than partial bytes.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.size) return std::nullopt;
  return bytes;
}

}  // namespace velno::context
