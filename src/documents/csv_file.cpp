// The CSV file writer (see csv_file.hpp).
#include "documents/csv_file.hpp"

#include "common/text.hpp"

namespace velno::documents {

// The content and the extension are refused with the same sentence. The 3-byte floor is the
// byte-order mark alone, so a file holding only the mark is accepted.
std::expected<void, std::string> write_report_csv(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool content_ok =
      bytes.size() >= 3 && bytes.size() <= kMaxCsvBytes && text.starts_with("\xEF\xBB\xBF") && is_valid_utf8(text);
  if (!content_ok || !has_extension(path, "csv")) return std::unexpected(std::string(kInvalidCsv));
  return write_user_file(path, bytes, kCsvWriterSentences);
}

}  // namespace velno::documents
