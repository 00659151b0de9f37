// The fatal start-up report.
#include "app/fatal_report.hpp"

namespace velno::app {

// For example, error "X" gives "Inicialização interrompida.\n\nX\n\nConsulte o suporte antes de
// manipular a pasta de dados.".
std::string compose_fatal_report(std::string_view error) {
  return "Inicialização interrompida.\n\n" + std::string(error) +
         "\n\nConsulte o suporte antes de manipular a pasta de dados.";
}

// The affirmative button stands for cancelling the prepared restore, and the cancel button only
// closes.
platform::MessageDialog refused_restore_dialog(const std::string& report) {
  platform::MessageDialog dialog;
  dialog.title = std::string(kFatalCaption);
  dialog.message = report;
  dialog.kind = platform::MessageKind::error;
  dialog.affirmative_label = "Cancelar restauração preparada";
  dialog.cancel_label = "Fechar";
  return dialog;
}

}  // namespace velno::app
