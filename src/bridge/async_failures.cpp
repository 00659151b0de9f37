// The failure texts of the eleven asynchronous commands.
#include "bridge/async_failures.hpp"

#include <array>
#include <utility>

namespace velno::bridge {

// Scans the eleven pairs in order and compares whole names byte for byte, so a differently cased
// or unknown name falls through; for example "export_estimate_pdf" answers "Falha ao exportar
// orçamento.".
std::string_view async_failure_text(std::string_view command) {
  // The table is a constant, so each call only walks these entries; the array's size of 11 is the
  // number of pairs listed below.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTexts = {{
      {"export_report_csv", "Falha ao exportar relatório."},
      {"export_report_pdf", "Falha ao exportar relatório PDF."},
      {"export_inspection_pdf", "Falha ao exportar PDF."},
      {"export_estimate_pdf", "Falha ao exportar orçamento."},
      {"export_service_order_pdf", "Falha ao exportar OS."},
      {"add_inspection_photo", "Falha no processamento da fotografia."},
      {"read_inspection_photo", "Falha ao ler fotografia."},
      {"check_local_data", "A verificação foi interrompida."},
      {"create_complete_backup", "O backup foi interrompido. Nenhum backup anterior foi substituído."},
      {"select_restore_backup", "A validação do backup foi interrompida."},
      {"prepare_restore_backup", "A preparação foi interrompida. Preserve a pasta de dados e consulte o suporte."},
  }};
  for (const auto& [name, text] : kTexts) {
    if (name == command) return text;
  }
  // Names outside the table, including the synchronous commands, share the generic text.
  return kCallFailed;
}

}  // namespace velno::bridge
