// The PDF export records as the bridge reads them.
#include "documents/records.hpp"

namespace velno::documents {

// Built once on first call as a function-local static, and every later call answers the same
// reference. Each entry maps a JSON key to the member it fills, and unknown keys are ignored here,
// unlike in the two specs below.
const bridge::RecordSpec<PdfExport>& PdfExport::spec() {
  static const bridge::RecordSpec<PdfExport> spec{"PdfExport", bridge::UnknownKeys::ignore, {
      bridge::field("bytes", &PdfExport::bytes),
      bridge::field("number", &PdfExport::number),
  }};
  return spec;
}

const bridge::RecordSpec<EstimatePdf>& EstimatePdf::spec() {
  // Refuses any key other than bytes, number and revision.
  static const bridge::RecordSpec<EstimatePdf> spec{"EstimatePdf", bridge::UnknownKeys::refuse, {
      bridge::field("bytes", &EstimatePdf::bytes),
      bridge::field("number", &EstimatePdf::number),
      bridge::field("revision", &EstimatePdf::revision),
  }};
  return spec;
}

const bridge::RecordSpec<ReportPdfExport>& ReportPdfExport::spec() {
  static const bridge::RecordSpec<ReportPdfExport> spec{"ReportPdfExport", bridge::UnknownKeys::refuse, {
      bridge::field("bytes", &ReportPdfExport::bytes),
  }};
  return spec;
}

}  // namespace velno::documents
