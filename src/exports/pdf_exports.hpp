// The blocking-pool jobs of the four PDF export commands: the save dialog with the document's
// filter and proposed name, then the file. The command table checks the bytes (and, for the
// report, that the database is available) before a job starts; no job touches the database.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "exports/records.hpp"

namespace velno::bridge {
struct JobContext;
}

namespace velno::exports {

// The saved file's path, nothing when the dialog was cancelled (no file is created), or a
// sentence: "Destino inválido." or one of `write_pdf_file`'s; a failed write leaves an
// existing file untouched.
using PdfExportAnswer = std::expected<std::optional<std::string>, std::string>;

// Filter "Relatório PDF", proposed name "VELNO-Relatorio.pdf".
PdfExportAnswer export_report_pdf(const ReportPdfExport& input, const bridge::JobContext& context);
// Filter "Proposta PDF", proposed name "Orcamento-000042-R3.pdf" for number 42, revision 3.
PdfExportAnswer export_estimate_pdf(const EstimatePdf& input, const bridge::JobContext& context);
// Filter "Relatório PDF" (the report's), proposed name "Vistoria-000007.pdf" for number 7.
PdfExportAnswer export_inspection_pdf(const PdfExport& input, const bridge::JobContext& context);
// Filter "Ordem de serviço PDF", proposed name "OS-000012.pdf" for number 12.
PdfExportAnswer export_service_order_pdf(const PdfExport& input, const bridge::JobContext& context);

}  // namespace velno::exports
