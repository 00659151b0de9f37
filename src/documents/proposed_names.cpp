// Proposed file names of the documents (see proposed_names.hpp).
#include "documents/proposed_names.hpp"

#include <cstdio>

namespace velno::documents {

namespace {

// `prefix` + the number in at least six digits with leading zeros.
std::string padded(std::string_view prefix, std::uint32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(number));
  return std::string(prefix) + digits;
}

}  // namespace

std::string inspection_pdf_name(std::uint32_t number) { return padded("Vistoria-", number) + ".pdf"; }

std::string service_order_pdf_name(std::uint32_t number) { return padded("OS-", number) + ".pdf"; }

std::string estimate_pdf_name(std::uint32_t number, std::uint32_t revision) {
  return padded("Orcamento-", number) + "-R" + std::to_string(revision) + ".pdf";
}

}  // namespace velno::documents
