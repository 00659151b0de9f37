// PDF byte validation.
#include "documents/pdf_bytes.hpp"

#include <algorithm>

namespace velno::documents {

namespace {
// The length test comes first, so std::equal never reads past the span. For example, "%%EOF" at
// offset size - 5 compares exactly the last five bytes.
bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view text) {
  return offset + text.size() <= bytes.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}
}  // namespace

std::expected<void, std::string> validate_pdf_bytes(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  const bool fits = size >= 5 && size <= kMaxPdfBytes;
  // The size guards keep size - 5 and size - 6 from wrapping below zero. A trailing carriage
  // return, or more than one line feed, fails the end test.
  const bool ends = (size >= 5 && has_at(bytes, size - 5, "%%EOF")) || (size >= 6 && has_at(bytes, size - 6, "%%EOF\n"));
  if (!fits || !has_at(bytes, 0, "%PDF-") || !ends) return std::unexpected(std::string(kInvalidPdf));
  return {};
}

}  // namespace velno::documents
