#!/usr/bin/env bash
# Closing a service-order dialog with typed values in the real window, under the current X
# display (the CTest wraps it in xvfb-run), driven by real keyboard input: "Ordens de Serviço"
# and then "Nova OS", each reached with Tab by its name, open the creation dialog; a note is typed
# in its "Observações operacionais" and Escape is pressed. The screen asks one question, its own,
# in the window's confirmation box: a window of its own titled with the application's name, not
# the page's leave question and not a box titled with the page's address. After a person's pause the screen is looked at:
#   1. one box shows, the page shows no question of its own, and its first button ("Cancelar",
#      focused) keeps the dialog with its note;
#   2. a close click on the window, put in front of the box as a click on it does, brings the box
#      forward with the keyboard: the window stays, nothing else is asked;
#   3. Escape asks again, once; a second copy started meanwhile hands over and brings the box
#      forward too, and "OK" closes the dialog.
#   desktop_order_dialog_question.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
source "$here/window_stack.sh"
question="Descartar os campos ainda não salvos?"
dialog_title="Nova Ordem de Serviço"

leave_setup_wizard VELNO_QA_MESSAGE_ANSWER=cancel

visible_windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null; }
# The visible windows titled like the main one, other than it: the confirmation boxes.
boxes() { visible_windows | grep -vx "$main"; }
no_box() { [ "$(boxes | grep -c .)" -eq 0 ]; }
# The page's words on screen, as it last reported them.
screen_text() { grep -F "velno-text: " "$log" | tail -1; }
# Puts the window in front of the box, as a click on it does where no window manager keeps the
# box above.
window_in_front() {
  xdotool windowraise "$main"
  wait_above "$main" "$box" 30 || fail "$1: the window could not be put in front of the box"
}
dialog_gone() { ! screen_text | grep -qF "$dialog_title"; }
# Escape in the dialog, then a person's pause; checks that exactly one more question was asked,
# the screen's own, in one box of the window, and that the page asks nothing of its own.
escape_and_expect_one_question() {
  local asked
  asked="$(grep -cF "velno-trace: page question: " "$log")"
  xdotool key Escape
  # A loaded machine may take a while to ask; a second question, had one been asked, would show
  # during the pause after the first.
  wait_for "velno-trace: page question: $question" 15 $((asked + 1))
  sleep 3
  [ "$(grep -cF "velno-trace: page question: " "$log")" -eq $((asked + 1)) ] ||
    fail "$1: expected one question \"$question\", the log has: $(grep -F "velno-trace: page question: " "$log" | tail -3)"
  [ "$(boxes | grep -c .)" -eq 1 ] || fail "$1: expected one confirmation box titled $title, found: $(boxes | tr '\n' ' ')"
  screen_text | grep -qE "Sair d[ao] |Descartar edição e sair" && fail "$1: the page asked its leave question too"
  box="$(boxes)"
}

start_copy order -u VELNO_QA_MESSAGE_ANSWER
press "Ordens de Serviço"
wait_for "velno-timing: list_service_orders drawn" 60 || fail "the service orders were not listed"
press "Nova OS"
# The dialog reads its choices first; meanwhile it cannot be filled in.
wait_for "velno-trace: answered list_approved_order_sources" 60 || fail "the creation dialog did not read the approved revisions"
wait_for "velno-trace: answered list_inspections" 60 || fail "the creation dialog did not read the inspections"
wait_drawn 60 || fail "the creation dialog's choices were not drawn"
focus_on "Observações operacionais"
xdotool type --delay 40 "Cliente pediu revisao do alinhamento"

escape_and_expect_one_question "Escape with a typed note"
[ "$(xdotool getwindowname "$box")" = "$title" ] || fail "the box is titled $(xdotool getwindowname "$box")"
window_in_front "close"
request_close
wait_for "velno-trace: close request: refused, page question in front" 30 ||
  fail "the close was not refused for the question: $(grep -F "velno-trace: close" "$log" | tail -2)"
wait_above "$box" "$main" 30 || fail "the close left the question behind the window"
kill -0 "$copy" 2>/dev/null || fail "the program ended on the close"
[ "$(boxes | grep -c .)" -eq 1 ] || fail "the close showed another box: $(boxes | tr '\n' ' ')"
# The box brought forward has the keyboard: its focused "Cancelar" answers.
xdotool key Return
wait_for "velno-trace: page question answered: Cancelar" 30 || fail "\"Cancelar\" was not taken as the answer"
wait_until 30 no_box || fail "the box stayed after \"Cancelar\""
screen_text | grep -qF "$dialog_title" || fail "\"Cancelar\" did not keep the dialog"

xdotool windowfocus --sync "$main"
escape_and_expect_one_question "Escape again"
window_in_front "second copy"
handed="$(grep -cF "velno-trace: hand-over" "$log")"
timeout 60 "$exe" >"$work/second.log" 2>&1 || fail "the second copy ended with $?: $(cat "$work/second.log")"
wait_for "velno-trace: hand-over" 30 $((handed + 1)) || fail "the second copy did not hand over"
wait_above "$box" "$main" 30 || fail "the hand-over left the question behind the window"
xdotool key Tab Return
wait_for "velno-trace: page question answered: OK" 30 || fail "\"OK\" was not taken as the answer"
wait_until 30 no_box || fail "the box stayed after \"OK\""
wait_until 30 dialog_gone || fail "\"OK\" did not close the dialog"
stop_copy
echo "desktop order dialog question test passed"
