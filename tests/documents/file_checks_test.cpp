// What the PDF and CSV writers refuse before anything is written, and what they accept.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents/pdf_bytes.hpp"
#include "documents/csv_file.hpp"
#include "documents/pdf_file.hpp"
#include "support/scratch_folder.hpp"

namespace velno::documents {
namespace {

namespace fs = std::filesystem;

// Copies the characters into bytes without adding a terminator.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Refused cases must leave no file at all. The bytes are checked before the extension, and only
// the last extension counts, so "documento.pdf.txt" fails.
TEST(PdfFile, ChecksTheBytesAndTheExtensionBeforeWriting) {
  test::ScratchFolder scratch;
  const auto pdf = bytes_of("%PDF-1.3\n1 0 obj\n%%EOF\n");
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string answer;  // empty: written
  };
  const std::vector<Case> cases = {
      {"Vistoria-000007.pdf", pdf, ""},
      {"CAIXA-ALTA.PDF", pdf, ""},
      {"notas.txt", pdf, "Escolha um arquivo com extensão .pdf."},
      {"sem-extensao", pdf, "Escolha um arquivo com extensão .pdf."},
      {"documento.pdf.txt", pdf, "Escolha um arquivo com extensão .pdf."},
      {"curto.pdf", bytes_of("%PDF"), "PDF inválido ou maior que 40 MB."},
      {"fim-crlf.pdf", bytes_of("%PDF-1.3\n%%EOF\r\n"), "PDF inválido ou maior que 40 MB."},
      // The bytes are checked before the extension.
      {"curto.txt", bytes_of("%PDF"), "PDF inválido ou maior que 40 MB."},
  };
  // Collects the names expected on disk. Comparing them with the folder afterwards proves that no
  // refused file or temporary file was left behind.
  std::vector<std::string> written;
  for (const auto& c : cases) {
    const auto result = write_pdf_file(scratch.path() / c.name, c.bytes);
    // The result is expected-like: a value on success and an error sentence on failure.
    EXPECT_EQ(result ? "" : result.error(), c.answer) << c.name;
    EXPECT_EQ(fs::exists(scratch.path() / c.name), c.answer.empty()) << c.name;
    if (c.answer.empty()) written.push_back(c.name);
  }
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(scratch.path())) found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(found, written);
}

TEST(PdfFile, WritesADocumentOfExactly40MiBAndRefusesOneByteMore) {
  test::ScratchFolder scratch;
  // kMaxPdfBytes is 40 MiB, that is 40 × 1024 × 1024 = 41,943,040 bytes. The buffer is spaces,
  // with "%PDF-" at the start and "%%EOF" in the last 5 bytes.
  std::vector<std::uint8_t> largest(documents::kMaxPdfBytes, ' ');
  const std::string head = "%PDF-", tail = "%%EOF";
  std::copy(head.begin(), head.end(), largest.begin());
  std::copy(tail.begin(), tail.end(), largest.end() - 5);
  ASSERT_TRUE(write_pdf_file(scratch.path() / "grande.pdf", largest));
  EXPECT_EQ(fs::file_size(scratch.path() / "grande.pdf"), 41'943'040u);
  // Inserting after the header keeps both markers intact, so only the size (one byte over) can
  // cause the refusal.
  largest.insert(largest.begin() + 5, ' ');
  EXPECT_EQ(write_pdf_file(scratch.path() / "maior.pdf", largest).error(), "PDF inválido ou maior que 40 MB.");
  EXPECT_FALSE(fs::exists(scratch.path() / "maior.pdf"));
}

// Extensions compare without regard to ASCII case, and the BOM is required. Both two bytes of BOM
// and bytes that are not valid UTF-8 are refused.
TEST(CsvFile, AcceptsOnlyUtf8WithByteOrderMarkUpTo32MiBUnderACsvName) {
  test::ScratchFolder scratch;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string csv = bom + "\"Cliente\";\"Valor\"\r\n\"Conceição\";\"-10,50\"\r\n";
  struct Case {
    std::string name;
    std::string text;
    bool written;
  };
  // "maior.csv" is 3 + (kMaxCsvBytes − 2) bytes, one byte over the limit.
  const std::vector<Case> cases = {
      {"relatorio.csv", csv, true},
      {"RELATORIO.CSV", csv, true},
      {"so-cabecalho.csv", bom, true},
      {"relatorio.txt", csv, false},
      {"relatorio", csv, false},
      {"sem-bom.csv", csv.substr(3), false},
      {"curto.csv", bom.substr(0, 2), false},
      {"latin1.csv", bom + "Concei\xE7\xE3o\r\n", false},
      {"maior.csv", bom + std::string(kMaxCsvBytes - 2, 'x'), false},
  };
  for (const auto& c : cases) {
    const auto result = write_report_csv(scratch.path() / c.name, bytes_of(c.text));
    EXPECT_EQ(result.has_value(), c.written) << c.name;
    if (!c.written) {
      EXPECT_EQ(result.error(), "CSV inválido, maior que 32 MB ou destino sem extensão .csv.") << c.name;
    }
    EXPECT_EQ(fs::exists(scratch.path() / c.name), c.written) << c.name;
  }
  // The written file must match the input byte for byte, with no conversion.
  std::ifstream in(scratch.path() / "relatorio.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), csv);
  // Exactly 32 MiB passes.
  const std::string largest = bom + std::string(kMaxCsvBytes - 3, 'x');
  EXPECT_TRUE(write_report_csv(scratch.path() / "limite.csv", bytes_of(largest)));
  // A missing folder gets the CSV writer's own sentence instead of the validation sentence.
  EXPECT_EQ(write_report_csv(scratch.path() / "nao-existe" / "a.csv", bytes_of(csv)).error(),
            "Não foi possível criar o CSV na pasta escolhida.");
}

}  // namespace
}  // namespace velno::documents
