// The window close guard (see close_guard.hpp).
#include "app/close_guard.hpp"

namespace velno::app {

CloseDecision handle_close_request(const ExitGuardAccess& guard) {
  CloseDecision decision;
  const GuardAccess access = guard([&](CloseGuardFlags& flags) {
    if (!flags.dirty && !flags.busy) {
      decision.allow_close = true;
      return;
    }
    if (flags.prompt_open) return;  // one dialog at a time; further requests are refused silently
    flags.prompt_open = true;
    decision.captured_busy = flags.busy;
    decision.dialog = flags.busy ? CloseDialog::wait : CloseDialog::discard;
  });
  if (access == GuardAccess::not_registered) return {true, CloseDialog::none, false};
  if (access == GuardAccess::poisoned) return {};
  return decision;
}

bool confirm_close_answer(const ExitGuardAccess& guard, bool confirmed, bool captured_busy) {
  bool exit = false;
  guard([&](CloseGuardFlags& flags) {
    flags.prompt_open = false;
    exit = confirmed && !captured_busy && !flags.busy;
  });
  return exit;
}

platform::MessageDialog close_dialog(bool captured_busy) {
  platform::MessageDialog dialog;
  dialog.title = "VELNO Vezivud";
  dialog.kind = platform::MessageKind::information;
  if (captured_busy) {
    dialog.message = "Aguarde a operação terminar antes de fechar o VELNO Vezivud.";
  } else {
    dialog.message = "Há alterações ainda não salvas. Deseja fechar e descartá-las?";
    dialog.affirmative_label = "Descartar e fechar";
    dialog.cancel_label = "Continuar trabalhando";
  }
  return dialog;
}

}  // namespace velno::app
