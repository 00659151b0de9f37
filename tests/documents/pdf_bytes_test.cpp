// The PDF check of the exports: a whole PDF of 5 bytes to 40 MiB, nothing else.
#include "documents/pdf_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velno::documents {
namespace {

TEST(PdfBytes, AcceptsOnlyAWholePdfOfFiveBytesTo40MiB) {
  const auto check = [](std::string text) {
    return validate_pdf_bytes(std::vector<std::uint8_t>(text.begin(), text.end())).has_value();
  };
  EXPECT_TRUE(check("%PDF-1.7\n%%EOF"));
  EXPECT_TRUE(check("%PDF-1.7\n%%EOF\n"));
  EXPECT_FALSE(check("%PDF-1.7\n%%EOF\r\n"));
  EXPECT_FALSE(check("%PDF-1.7\n%%EOF\n\n"));
  EXPECT_FALSE(check("%PDF"));
  EXPECT_FALSE(check("PDF-1.7\n%%EOF"));
  std::string largest = "%PDF-" + std::string(kMaxPdfBytes - 10, 'x') + "%%EOF";
  EXPECT_TRUE(check(largest));
  EXPECT_FALSE(check("%PDF-x" + largest.substr(5)));
  EXPECT_EQ(validate_pdf_bytes({}).error(), "PDF inválido ou maior que 40 MB.");
}

}  // namespace
}  // namespace velno::documents
