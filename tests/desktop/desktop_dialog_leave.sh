#!/usr/bin/env bash
# A form dialog's leave question in the real window, under the current X display (the CTest wraps
# it in xvfb-run), driven by real keyboard input. "Clientes" and then "Novo cliente", each reached
# with Tab by its name, open the customer form, whose first field takes the focus; a name is
# typed there and Escape is pressed:
#   1. Escape again answers the question "Continuar edição": the form is still there with the
#      name, and Return saves it (the page sends save_customer);
#   2. in a new form, "Descartar edição e sair" closes it: nothing more is saved.
#   desktop_dialog_leave.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
question="Descartar edição e sair"
name_field="Nome completo ou razão social"

leave_setup_wizard

# Types $1 into the customer form's first field once the page shows the focus in it.
type_name() {
  wait_for_focus "$name_field" 30 || fail "the customer form did not put the focus on its first field: \"$(focused)\""
  xdotool type --delay 40 "$1"
}

start_copy form
press "Clientes"
press "Novo cliente"
type_name "Marta Quintino"
xdotool key Escape
# The page's text on screen names the question's way out once the question shows.
wait_for "$question" 30 || fail "Escape closed the typed form without the leave question"
xdotool key Escape  # "Continuar edição": the question closes, the form and its name stay
wait_for_focus "$name_field" 30 || fail "the kept form did not get the focus back: \"$(focused)\""
xdotool key Return
wait_for "velno-trace: command save_customer" 30 || fail "the kept form could not be saved"
wait_for "velno-timing: load_workspace drawn" 60 2 || fail "the saved customer was not read back and drawn"

# The saved form gave the focus back to "Novo cliente": a new form, a name, Escape.
wait_for_focus "Novo cliente" 30 || fail "the focus did not come back to \"Novo cliente\": \"$(focused)\""
xdotool key Return
type_name "Outra Pessoa"
asked=$(grep -cF "$question" "$log")
xdotool key Escape
wait_for "$question" 30 $((asked + 1)) || fail "Escape closed the second typed form without the leave question"
# The closed form's end of unsaved edits, reported to the close guard, tells the form is gone.
reports="$(grep -cF "velno-trace: command set_edit_guard" "$log")"
press "$question"
wait_for "velno-trace: command set_edit_guard" 30 $((reports + 1)) || fail "the discarded form did not close"
[ "$(grep -cF "velno-trace: command save_customer" "$log")" -eq 1 ] || fail "the discarded form was saved"
stop_copy
echo "desktop dialog leave test passed"
