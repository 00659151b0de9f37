// The file names the save dialog proposes for the documents; the user may change them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velno::documents {

inline constexpr std::string_view kReportPdfName = "VELNO-Relatorio.pdf";

// "Vistoria-" + the number in at least six digits with leading zeros + ".pdf".
std::string inspection_pdf_name(std::uint32_t number);
// "OS-" + the number in at least six digits with leading zeros + ".pdf".
std::string service_order_pdf_name(std::uint32_t number);
// "Orcamento-" + the number in at least six digits + "-R" + the revision in plain digits + ".pdf".
std::string estimate_pdf_name(std::uint32_t number, std::uint32_t revision);

}  // namespace velno::documents
