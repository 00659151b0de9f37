// The window close guard (see close_guard.hpp).
#include "app/close_guard.hpp"

namespace velno::app {

namespace {

// Work that closing would cut short: the page's own operation, or a lost page's calls.
bool holds_work(const CloseGuardFlags& flags) { return flags.busy || flags.lost_page_running; }

}  // namespace

// The registry is captured by shared pointer and ExitGuard is looked up on every call, so a guard
// registered after this access was built is still found.
ExitGuardAccess exit_guard_access(std::shared_ptr<bridge::StateRegistry> states) {
  return [states = std::move(states)](const std::function<void(CloseGuardFlags&)>& use) {
    const auto guard = states->find<bridge::ExitGuard>();
    if (!guard) return GuardAccess::not_registered;
    // An empty lock result means the lock is poisoned. `use` then never runs.
    auto access = guard->lock();
    if (!access) return GuardAccess::poisoned;
    use(access->flags());
    return GuardAccess::available;
  };
}

// The decision starts as refused with no dialog. Only the lambda sets allow_close.
CloseDecision handle_close_request(const ExitGuardAccess& guard) {
  CloseDecision decision;
  const GuardAccess access = guard([&](CloseGuardFlags& flags) {
    if (!flags.dirty && !holds_work(flags)) {
      decision.allow_close = true;
      return;
    }
    if (flags.prompt_open) return;  // one dialog at a time; further requests are refused silently
    flags.prompt_open = true;
    decision.captured_busy = holds_work(flags);
    decision.dialog = decision.captured_busy ? CloseDialog::wait : CloseDialog::discard;
  });
  // With no ExitGuard registered, closing is allowed outright.
  if (access == GuardAccess::not_registered) return {true, CloseDialog::none, false};
  // A poisoned guard returns the default decision: the close is refused and no dialog opens.
  if (access == GuardAccess::poisoned) return {};
  return decision;
}

bool confirm_close_answer(const ExitGuardAccess& guard, bool confirmed, bool captured_busy) {
  bool exit = false;
  guard([&](CloseGuardFlags& flags) {
    flags.prompt_open = false;
    // Work is checked again at answer time. A wait dialog, or work that started while the dialog
    // showed, never exits.
    exit = confirmed && !captured_busy && !holds_work(flags);
  });
  return exit;
}

platform::MessageDialog close_dialog(bool captured_busy) {
  platform::MessageDialog dialog;
  dialog.title = "VELNO Vezivud";
  dialog.kind = platform::MessageKind::information;
  // The wait message gets no button labels.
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
