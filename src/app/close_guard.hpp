// The window close guard: whether a close request of the window `main` may close it, which
// dialog to show instead, and what the dialog's answer does. Pure over the ExitGuard flags, so
// that every state of the guard can be tested without a window.
#pragma once

#include <functional>

#include "bridge/exit_guard.hpp"
#include "platform/native_dialogs.hpp"

namespace velno::app {

using CloseGuardFlags = bridge::ExitGuard::Flags;

enum class GuardAccess { available, not_registered, poisoned };

// Runs `use` on the ExitGuard flags under the state's lock, and says whether it could: the
// state may not be registered (start-up did not complete) or its lock may be poisoned.
using ExitGuardAccess = std::function<GuardAccess(const std::function<void(CloseGuardFlags&)>& use)>;

enum class CloseDialog { none, wait, discard };

struct CloseDecision {
  bool allow_close = false;
  CloseDialog dialog = CloseDialog::none;
  bool captured_busy = false;  // `busy` when the dialog was opened; goes back with the answer
};

// A close request: closes with neither flag set or no ExitGuard; otherwise refuses it and,
// unless a dialog already shows, opens one (wait when busy, else discard) and marks it open.
// A poisoned guard refuses every close without a dialog.
CloseDecision handle_close_request(const ExitGuardAccess& guard);

// The dialog's answer: clears the open mark; true (end the process with code 0) only when the
// user confirmed the discard dialog and `busy` is still false.
bool confirm_close_answer(const ExitGuardAccess& guard, bool confirmed, bool captured_busy);

// The dialog for `captured_busy`: the wait message with one OK button, or the discard
// question with "Descartar e fechar" and "Continuar trabalhando".
platform::MessageDialog close_dialog(bool captured_busy);

}  // namespace velno::app
