#!/usr/bin/env bash
# A form dialog's leave question in the real window, under the current X display (the CTest wraps
# it in xvfb-run), driven by real keyboard input. "Clientes" (the sidebar's second control) and
# then "Novo cliente" (past the other sidebar entries and the search box) open the customer form,
# whose first field takes the focus; a name is typed and Escape is pressed:
#   1. Escape again answers the question "Continuar edição": the form is still there with the
#      name, and Return saves it (the page sends save_customer);
#   2. in a new form, "Descartar edição e sair" closes it: nothing more is saved.
#   desktop_dialog_leave.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
sidebar_buttons=13
question="Descartar edição e sair"

# The wizard of a fresh installation: "Salvar e sair" is the control just before its title.
start_copy wizard
xdotool key shift+Tab Return
wait_for "velno-trace: command save_personalization" 10 || fail "the set-up wizard could not be left for later"
stop_copy

# Opens "Novo cliente" from the window's first control and types a name into its first field.
open_customer_form() {
  xdotool key Tab Tab Return
  sleep 0.5
  # The other sidebar entries, the search box, then "Novo cliente".
  for _ in $(seq $((sidebar_buttons - 2 + 2))); do xdotool key Tab; done
  xdotool key Return
  sleep 0.8  # the dialog opens and puts the focus on its first field
  xdotool type --delay 40 "$1"
  sleep 0.3
}

start_copy form
open_customer_form "Marta Quintino"
xdotool key Escape
# The page's text on screen names the question's way out once the question shows.
wait_for "$question" 10 || fail "Escape closed the typed form without the leave question"
xdotool key Escape  # "Continuar edição": the question closes, the form and its name stay
sleep 0.8
xdotool key Return
wait_for "velno-trace: command save_customer" 10 ||
  fail "the kept form could not be saved"
wait_for "velno-trace: command load_workspace" 10 2 || fail "the saved customer was not read back"
sleep 0.5

# The saved form gave the focus back to "Novo cliente": a new form, a name, Escape.
xdotool key Return
sleep 0.8
xdotool type --delay 40 "Outra Pessoa"
sleep 0.3
asked=$(grep -cF "$question" "$log")
xdotool key Escape
wait_for "$question" 10 $((asked + 1)) || fail "Escape closed the second typed form without the leave question"
# The question's controls: its close button, "Continuar edição", "Descartar edição e sair".
xdotool key Tab Tab Return
sleep 1
[ "$(grep -cF "velno-trace: command save_customer" "$log")" -eq 1 ] || fail "the discarded form was saved"
stop_copy
echo "desktop dialog leave test passed"
