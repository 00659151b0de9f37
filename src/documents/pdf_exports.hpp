// The blocking-pool jobs of the four PDF export commands: the save dialog with the document's
// filter and proposed name, then the file. The bridge checks the bytes (and, for the report,
// that the database is available) before a job starts; no job touches the database.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "documents/records.hpp"

namespace velno::bridge {
struct JobContext;
}

namespace velno::documents {

// The saved file's path, nothing when the dialog was cancelled (no file is created), or a
// sentence: "Destino inválido." or one of `write_pdf_file`'s; a failed write leaves an
// existing file untouched.
using PdfExportAnswer = std::expected<std::optional<std::string>, std::string>;

// Filter "Relatório PDF", proposed name "VELNO-Relatorio.pdf".
PdfExportAnswer export_report_pdf_job(const bridge::JobContext& context, ReportPdfExport&& input);
// Filter "Proposta PDF", proposed name "Orcamento-000042-R3.pdf" for number 42, revision 3.
PdfExportAnswer export_estimate_pdf_job(const bridge::JobContext& context, EstimatePdf&& input);
// Filter "Relatório PDF" (the report's), proposed name "Vistoria-000007.pdf" for number 7.
PdfExportAnswer export_inspection_pdf_job(const bridge::JobContext& context, PdfExport&& input);
// Filter "Ordem de serviço PDF", proposed name "OS-000012.pdf" for number 12.
PdfExportAnswer export_service_order_pdf_job(const bridge::JobContext& context, PdfExport&& input);

}  // namespace velno::documents
