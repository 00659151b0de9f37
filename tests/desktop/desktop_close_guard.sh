#!/usr/bin/env bash
# Closing the desktop window while the page holds unsaved edits, under the current X display
# (the CTest wraps it in xvfb-run). Real keyboard input makes the page dirty: the sidebar entry
# "Minha oficina" and then the workshop name field are reached with Tab by their names, and a
# name is typed.
# Each copy below starts afresh on the same data folder:
#   1. a fresh installation opens the set-up wizard; it is left for later and the clean window
#      closes with 0;
#   2. message dialogs answered "cancel" by the environment: the close is refused, the discard
#      question is answered no, the window stays and the next close is asked again;
#   3. answered "confirm": the program ends with 0;
#   4. the real GTK dialog: a second close while it shows opens no second one, "Continuar
#      trabalhando" keeps the window, and "Descartar e fechar" ends the program with 0.
# The copies' trace lines (VELNO_QA_TRACE) tell how each close request and answer was judged.
#   desktop_close_guard.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
visible_windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null; }
# The visible windows titled like the main one, other than it: the close dialogs.
dialogs() { visible_windows | grep -vx "$main"; }
# Waits up to $1 seconds until exactly $2 close dialogs show.
wait_for_dialogs() {
  for _ in $(seq $(($1 * 10))); do
    [ "$(dialogs | grep -c .)" -eq "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

close_main() { request_close; }
# Waits for the copy to end and checks its exit code is $1.
expect_exit() {
  for _ in $(seq 150); do kill -0 "$copy" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$copy" 2>/dev/null && fail "the program did not end"
  wait "$copy"
  local code=$?
  copy=""
  [ "$code" -eq "$1" ] || fail "the program ended with $code instead of $1"
}
expect_alive() {
  sleep 1  # an exit, had one been requested, would have happened by now
  kill -0 "$copy" 2>/dev/null || fail "the program ended: $1"
  visible_windows | grep -qx "$main" || fail "the window is gone: $1"
}
# Opens "Minha oficina" and types into the workshop name; the page reports the edits.
make_dirty() {
  local reports
  reports="$(grep -cF "velno-trace: command set_edit_guard" "$log")"
  press "Minha oficina"
  wait_for "velno-trace: command maintenance_status" 60 || fail "the settings view did not open"
  wait_drawn 60 || fail "the settings view's answers were not all drawn"
  focus_on "Nome da oficina"
  xdotool type --delay 40 "Oficina Centro"
  wait_for "velno-trace: command set_edit_guard" 30 $((reports + 1)) ||
    fail "typing into the workshop name reported no unsaved edits"
}

# 1. The wizard of a fresh installation opens with its step title focused; "Salvar e sair",
# which leaves it for later, is the control just before that title.
start_copy wizard VELNO_QA_MESSAGE_ANSWER=cancel
skip_setup_wizard
close_main
# A loaded machine may still be drawing the view after the wizard: the request is judged when
# the window's loop reaches it.
wait_for "velno-trace: close request: window closes" 30 || fail "the clean window was not let close"
expect_exit 0

# 2. The environment answers "Continuar trabalhando".
start_copy cancel VELNO_QA_MESSAGE_ANSWER=cancel
make_dirty
for round in 1 2; do
  close_main
  wait_for "velno-trace: close request: refused, discard dialog" 10 "$round" ||
    fail "close request $round with unsaved edits was not questioned"
  wait_for "velno-trace: close answer: not confirmed, window stays" 10 "$round" ||
    fail "the answer to close request $round was not taken as a refusal"
  expect_alive "after answering the close question $round with no"
done
grep -qF "velno-trace: close answer: confirmed" "$log" && fail "a cancelled question was taken as confirmed"
kill "$copy" && wait "$copy" 2>/dev/null
copy=""

# 3. The environment answers "Descartar e fechar".
start_copy confirm VELNO_QA_MESSAGE_ANSWER=confirm
make_dirty
close_main
wait_for "velno-trace: close request: refused, discard dialog" 10 || fail "the close with unsaved edits was not questioned"
wait_for "velno-trace: close answer: confirmed, exit" 10 || fail "the discard answer did not ask for the exit"
expect_exit 0

# 4. The real dialog, answered with the keyboard: its first button is "Continuar trabalhando",
# the next one "Descartar e fechar".
start_copy dialog -u VELNO_QA_MESSAGE_ANSWER
make_dirty
close_main
wait_for "velno-trace: close request: refused, discard dialog" 10 || fail "the close with unsaved edits was not questioned"
wait_for_dialogs 10 1 || fail "the close question did not show"
dialog="$(dialogs)"
close_main
wait_for "velno-trace: close request: refused, no dialog" 10 || fail "the second close request was not refused silently"
sleep 1  # a second dialog, had one been opened, would show by now
wait_for_dialogs 1 1 || fail "a second close request stacked a second dialog: $(dialogs | tr '\n' ' ')"
expect_alive "while the close question shows"
xdotool windowfocus --sync "$dialog" && xdotool key Return
wait_for "velno-trace: close answer: not confirmed, window stays" 10 || fail "\"Continuar trabalhando\" was not taken as a refusal"
wait_for_dialogs 10 0 || fail "the close question stayed after its answer"
expect_alive "after \"Continuar trabalhando\""
close_main
wait_for "velno-trace: close request: refused, discard dialog" 10 2 || fail "the next close request was not questioned afresh"
wait_for_dialogs 10 1 || fail "the second close question did not show"
xdotool windowfocus --sync "$(dialogs)" && xdotool key Tab Return
wait_for "velno-trace: close answer: confirmed, exit" 10 || fail "\"Descartar e fechar\" did not ask for the exit"
expect_exit 0
echo "desktop close guard test passed"
