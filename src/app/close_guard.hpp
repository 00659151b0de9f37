// The window close guard: whether a close request of the window `main` may close it, which
// dialog to show instead, and what the dialog's answer does. Pure over the ExitGuard flags, so
// that every state of the guard can be tested without a window.
#pragma once

#include <functional>
#include <memory>

#include "bridge/exit_guard.hpp"
#include "bridge/state_registry.hpp"
#include "platform/native_dialogs.hpp"

namespace velno::app {

using CloseGuardFlags = bridge::ExitGuard::Flags;

enum class GuardAccess { available, not_registered, poisoned };

// Runs `use` on the ExitGuard flags under the state's lock, and says whether it could: the
// state may not be registered (start-up did not complete) or its lock may be poisoned.
using ExitGuardAccess = std::function<GuardAccess(const std::function<void(CloseGuardFlags&)>& use)>;

// The access to the ExitGuard registered in `states`, looked up at each use.
ExitGuardAccess exit_guard_access(std::shared_ptr<bridge::StateRegistry> states);

enum class CloseDialog { none, wait, discard };

struct CloseDecision {
  bool allow_close = false;
  CloseDialog dialog = CloseDialog::none;
  // Work running when the dialog was opened (`busy` or `lost_page_running`); goes back with the answer.
  bool captured_busy = false;
};

// A close request: closes with no flag set or no ExitGuard; otherwise refuses it and, unless a
// dialog already shows, opens one (wait while work runs, `busy` or `lost_page_running`, else
// discard) and marks it open.
// A poisoned guard refuses every close without a dialog.
CloseDecision handle_close_request(const ExitGuardAccess& guard);

// The dialog's answer: clears the open mark; true (end the process with code 0) only when the
// user confirmed the discard dialog and no work runs now.
bool confirm_close_answer(const ExitGuardAccess& guard, bool confirmed, bool captured_busy);

// The dialog for `captured_busy`: the wait message with one OK button, or the discard
// question with "Descartar e fechar" and "Continuar trabalhando".
platform::MessageDialog close_dialog(bool captured_busy);

}  // namespace velno::app
