// The input records of the PDF export commands: the document's bytes as the page laid them out
// and the number its proposed file name carries.
#pragma once

#include <cstdint>
#include <vector>

#include "json/record_reader.hpp"

namespace velno::exports {

// Input of `export_inspection_pdf` and `export_service_order_pdf`; undeclared keys ignored,
// repeated ones refused.
struct PdfExport {
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<PdfExport>& spec();
};

// Input of `export_estimate_pdf`; undeclared keys refused.
struct EstimatePdf {
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;
  std::uint32_t revision = 0;

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<EstimatePdf>& spec();
};

// Input of `export_report_pdf`; undeclared keys refused.
struct ReportPdfExport {
  std::vector<std::uint8_t> bytes;

  static constexpr bool kRefusesRepeatedKeys = true;  // a key given twice is refused
  static const json::RecordSpec<ReportPdfExport>& spec();
};

}  // namespace velno::exports
