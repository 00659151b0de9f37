// The PDF export jobs (see pdf_exports.hpp).
#include "documents/pdf_exports.hpp"

#include "bridge/command_registry.hpp"
#include "common/expected.hpp"
#include "documents/pdf_file.hpp"
#include "documents/proposed_names.hpp"
#include "documents/save_destination.hpp"

namespace velno::documents {

namespace {

// The inspection shares the report's filter name.
constexpr std::string_view kReportFilter = "Relatório PDF";

// The dialog comes first. A cancelled dialog answers nothing and writes nothing; otherwise
// write_pdf_file checks the bytes again and writes them, and the chosen path is answered as a
// string.
PdfExportAnswer save_pdf(const bridge::JobContext& context, std::string_view filter_name, std::string proposed_name,
                         const std::vector<std::uint8_t>& bytes) {
  const platform::SaveFileDialog dialog{std::string(filter_name), "pdf", std::move(proposed_name)};
  // A dialog error ends the job with its sentence, before any file is touched.
  const auto destination = TRY(ask_save_destination(context.app, dialog));
  if (!destination) return std::nullopt;
  // A write failure answers the writer's sentence in place of the path.
  TRY(write_pdf_file(*destination, bytes));
  return destination->string();
}

}  // namespace

PdfExportAnswer export_report_pdf_job(const bridge::JobContext& context, ReportPdfExport&& input) {
  // The report's proposed name is fixed, so it carries no number.
  return save_pdf(context, kReportFilter, std::string(kReportPdfName), input.bytes);
}

PdfExportAnswer export_estimate_pdf_job(const bridge::JobContext& context, EstimatePdf&& input) {
  // The revision is part of the proposed name, so each revision of an estimate proposes a
  // different file.
  return save_pdf(context, "Proposta PDF", estimate_pdf_name(input.number, input.revision), input.bytes);
}

PdfExportAnswer export_inspection_pdf_job(const bridge::JobContext& context, PdfExport&& input) {
  return save_pdf(context, kReportFilter, inspection_pdf_name(input.number), input.bytes);
}

PdfExportAnswer export_service_order_pdf_job(const bridge::JobContext& context, PdfExport&& input) {
  // Service orders have their own filter, unlike inspections.
  return save_pdf(context, "Ordem de serviço PDF", service_order_pdf_name(input.number), input.bytes);
}

}  // namespace velno::documents
