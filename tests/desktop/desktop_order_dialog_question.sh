#!/usr/bin/env bash
# Closing a service-order dialog with typed values in the real window, under the current X
# display (the CTest wraps it in xvfb-run), driven by real keyboard input: "Ordens de Serviço"
# (the sidebar's seventh control) and then "Nova OS" open the creation dialog; a note is typed and
# Escape is pressed. The screen asks one question, its own, in the window's confirmation box: a
# window of its own titled with the application's name, not the page's leave question and not a
# box titled with the page's address. After a person's pause the screen is looked at:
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
# The page's words on screen, as it last reported them.
screen_text() { grep -F "velno-text: " "$log" | tail -1; }
# Puts the window in front of the box, as a click on it does where no window manager keeps the
# box above.
window_in_front() {
  xdotool windowraise "$main"
  wait_above "$main" "$box" 5 || fail "$1: the window could not be put in front of the box"
}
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
# The sidebar entry, then past the other entries and the search box to "Nova OS".
for _ in $(seq 7); do xdotool key Tab; done
xdotool key Return
wait_for "velno-trace: answered list_service_orders" 20 || fail "the service orders were not listed"
sleep 0.5
for _ in $(seq 8); do xdotool key Tab; done
xdotool key Return
# The dialog reads its choices first; meanwhile it cannot be filled in.
wait_for "velno-trace: answered list_approved_order_sources" 20 || fail "the creation dialog did not read the approved revisions"
wait_for "velno-trace: answered list_inspections" 20 || fail "the creation dialog did not read the inspections"
sleep 1
# The opening mode takes the focus; then the revision, the responsible, the delivery date and the note.
xdotool key --delay 60 Tab Tab Tab Tab
xdotool type --delay 40 "Cliente pediu revisao do alinhamento"
sleep 0.5

escape_and_expect_one_question "Escape with a typed note"
[ "$(xdotool getwindowname "$box")" = "$title" ] || fail "the box is titled $(xdotool getwindowname "$box")"
window_in_front "close"
request_close
wait_for "velno-trace: close request: refused, page question in front" 10 ||
  fail "the close was not refused for the question: $(grep -F "velno-trace: close" "$log" | tail -2)"
wait_above "$box" "$main" 10 || fail "the close left the question behind the window"
kill -0 "$copy" 2>/dev/null || fail "the program ended on the close"
[ "$(boxes | grep -c .)" -eq 1 ] || fail "the close showed another box: $(boxes | tr '\n' ' ')"
# The box brought forward has the keyboard: its focused "Cancelar" answers.
xdotool key Return
wait_for "velno-trace: page question answered: Cancelar" 10 || fail "\"Cancelar\" was not taken as the answer"
sleep 1
[ "$(boxes | grep -c .)" -eq 0 ] || fail "the box stayed after \"Cancelar\""
screen_text | grep -qF "$dialog_title" || fail "\"Cancelar\" did not keep the dialog"

xdotool windowfocus --sync "$main"
escape_and_expect_one_question "Escape again"
window_in_front "second copy"
handed="$(grep -cF "velno-trace: hand-over" "$log")"
timeout 30 "$exe" >"$work/second.log" 2>&1 || fail "the second copy ended with $?: $(cat "$work/second.log")"
wait_for "velno-trace: hand-over" 10 $((handed + 1)) || fail "the second copy did not hand over"
wait_above "$box" "$main" 10 || fail "the hand-over left the question behind the window"
xdotool key Tab Return
wait_for "velno-trace: page question answered: OK" 10 || fail "\"OK\" was not taken as the answer"
sleep 1
[ "$(boxes | grep -c .)" -eq 0 ] || fail "the box stayed after \"OK\""
screen_text | grep -qF "$dialog_title" && fail "\"OK\" did not close the dialog"
stop_copy
echo "desktop order dialog question test passed"
