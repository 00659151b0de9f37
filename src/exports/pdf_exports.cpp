// The PDF export jobs (see pdf_exports.hpp).
#include "exports/pdf_exports.hpp"

#include "bridge/command_registry.hpp"
#include "common/expected.hpp"
#include "documents/pdf_file.hpp"
#include "documents/proposed_names.hpp"
#include "documents/save_destination.hpp"

namespace velno::exports {

namespace {

// The inspection shares the report's filter name.
constexpr std::string_view kReportFilter = "Relatório PDF";

// Shared by the four jobs: asks for a destination with the given filter and proposed name, then
// writes the bytes there.
PdfExportAnswer save_pdf(const bridge::JobContext& context, std::string_view filter_name, std::string proposed_name,
                         const std::vector<std::uint8_t>& bytes) {
  const platform::SaveFileDialog dialog{std::string(filter_name), "pdf", std::move(proposed_name)};
  // When the context has no app, a null pointer is passed instead of dereferencing it.
  platform::NativeDialogs* dialogs = context.app != nullptr ? &context.app->dialogs() : nullptr;
  const auto destination = TRY(documents::ask_save_destination(dialogs, dialog));
  // An empty destination means the dialog was cancelled: no file is written and the answer is
  // nothing.
  if (!destination) return std::nullopt;
  TRY(documents::write_pdf_file(*destination, bytes));
  // The answer is the saved path as text.
  return destination->string();
}

}  // namespace

PdfExportAnswer export_report_pdf(const ReportPdfExport& input, const bridge::JobContext& context) {
  // The report's proposed name is a constant; the other three are built from the document's
  // number.
  return save_pdf(context, kReportFilter, std::string(documents::kReportPdfName), input.bytes);
}

PdfExportAnswer export_estimate_pdf(const EstimatePdf& input, const bridge::JobContext& context) {
  // The proposed name carries both the number and the revision.
  return save_pdf(context, "Proposta PDF", documents::estimate_pdf_name(input.number, input.revision), input.bytes);
}

PdfExportAnswer export_inspection_pdf(const PdfExport& input, const bridge::JobContext& context) {
  return save_pdf(context, kReportFilter, documents::inspection_pdf_name(input.number), input.bytes);
}

PdfExportAnswer export_service_order_pdf(const PdfExport& input, const bridge::JobContext& context) {
  return save_pdf(context, "Ordem de serviço PDF", documents::service_order_pdf_name(input.number), input.bytes);
}

}  // namespace velno::exports
