// The PDF export records as the bridge reads them.
#include "exports/records.hpp"

namespace velno::exports {

// The spec is built once, on the first call (function-local static). Undeclared keys are ignored
// here, so both commands that use this record accept extra fields.
const json::RecordSpec<PdfExport>& PdfExport::spec() {
  static const json::RecordSpec<PdfExport> spec{"PdfExport", json::UnknownKeys::ignore, {
      json::field("bytes", &PdfExport::bytes),
      json::field("number", &PdfExport::number),
  }};
  return spec;
}

const json::RecordSpec<EstimatePdf>& EstimatePdf::spec() {
  // Here an undeclared key makes the whole record fail.
  static const json::RecordSpec<EstimatePdf> spec{"EstimatePdf", json::UnknownKeys::refuse, {
      json::field("bytes", &EstimatePdf::bytes),
      json::field("number", &EstimatePdf::number),
      json::field("revision", &EstimatePdf::revision),
  }};
  return spec;
}

const json::RecordSpec<ReportPdfExport>& ReportPdfExport::spec() {
  static const json::RecordSpec<ReportPdfExport> spec{"ReportPdfExport", json::UnknownKeys::refuse, {
      json::field("bytes", &ReportPdfExport::bytes),
  }};
  return spec;
}

}  // namespace velno::exports
