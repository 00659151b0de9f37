// `export_report_csv`: every row a report request selects, as a CSV text built under the
// database lock, then saved where the user chooses through the save dialog and the safe writer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reports/records.hpp"

namespace velno::bridge {
struct JobContext;
}

namespace velno::reports {

inline constexpr std::int64_t kCsvMaxRows = 50'000;

struct CsvReport {
  std::vector<std::uint8_t> bytes;  // BOM, header line, one CRLF-ended line per row
  std::string generated_at;
  std::int64_t rows = 0;
};

// Builds the CSV of `request` (offset and limit ignored) inside one read transaction: counts
// first and refuses more than 50,000 rows before reading any ("Exportação limitada a 50.000
// registros. …"), then renders every cell and refuses a text past 32 MiB; any failure answers
// its sentence, the transaction is rolled back and nothing is written anywhere.
std::expected<CsvReport, std::string> build_report_csv(sqlite3* db, const ReportRead& request);

// "VELNO-Relatorio-<kind>-<from>-a-<until>.csv", or "-estado-atual" for a current-state request
// and for the kind `stock`.
std::string csv_report_name(const ReportRead& request);

// The blocking-pool job: builds the text holding the database lock, releases it, asks for the
// destination ("Relatório CSV", extension csv) and writes the file. Answers {generated_at, path,
// rows}, nothing for a cancelled dialog (no file is created), or a sentence; a failed write
// leaves an existing file untouched and no temporary file behind.
std::expected<std::optional<nlohmann::ordered_json>, std::string> export_report_csv(const ReportRead& request,
                                                                                   const bridge::JobContext& context);

}  // namespace velno::reports
