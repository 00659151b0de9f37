// The PDF file writer (see pdf_file.hpp).
#include "documents/pdf_file.hpp"

#include "documents/pdf_bytes.hpp"
#include "common/expected.hpp"

namespace velno::documents {

std::expected<void, std::string> write_pdf_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // Bytes are checked before the path, so bad bytes answer the PDF sentence even when the
  // extension is also wrong.
  TRY(validate_pdf_bytes(bytes));
  if (!has_extension(path, "pdf")) return std::unexpected(std::string(kPdfExtensionRequired));
  return write_user_file(path, bytes, kPdfWriterSentences);
}

}  // namespace velno::documents
