#!/usr/bin/env bash
# Closing the desktop window right after a save, under the current X display (the CTest wraps it
# in xvfb-run), on a workshop of 30,000 customers. A new customer's name is typed in its form,
# which counts as unsaved while open, and saved with Return: the success notice shows, the form
# closes and the page reads the registers again, which takes seconds. The window is asked to
# close meanwhile, as a person who saw the notice would: the close must go through,
# with no question about unsaved edits (the environment would answer it "cancel" and keep the
# window). Several rounds, each a new copy on the same data folder.
#   desktop_close_after_save.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
rounds=6

leave_setup_wizard
add_customers 30000

for round in $(seq "$rounds"); do
  start_copy "round-$round"
  reports="$(grep -cF "velno-trace: command set_edit_guard" "$log")"
  # "Clientes", then "Novo cliente", whose form puts the focus on the name.
  press "Clientes"
  press "Novo cliente"
  wait_for_focus "Nome completo ou razão social" 30 || fail "round $round: the form did not put the focus on the name: \"$(focused)\""
  xdotool type --delay 40 "Cliente da rodada $round"
  wait_for "velno-trace: command set_edit_guard" 30 $((reports + 1)) || fail "round $round: the open form was not reported"
  # The close guard's answer drawn: the core holds the open form as unsaved edits before the save.
  wait_drawn 60 || fail "round $round: the page's answers were not all drawn before the save"
  # The close is asked for the moment the page has read the registers again after the save,
  # while it draws them.
  reads="$(grep -cF "velno-timing: load_workspace" "$log")"
  "$python" "$here/close_window.py" --when-logged "$log" "velno-timing: load_workspace" "$reads" --id "$main" \
    >"$work/closer" &
  closer=$!
  # The save only once the closer reads the log: started late, it would ask after the drawing.
  wait_until 60 grep -qx watching "$work/closer" || fail "round $round: the closer did not start"
  xdotool key Return
  wait "$closer" || fail "round $round: the registers were not read again after the save, or the close could not be asked"
  # A request the toolkit never turned into a delete event (see request_close) is sent again.
  wait_for "velno-trace: close request" 5 || "$python" "$here/close_window.py" --id "$main" 2>/dev/null || true
  grep -qF "velno-trace: answered save_customer" "$log" || fail "round $round: the customer was not saved"
  wait_for "velno-trace: close request: window closes" 10 ||
    fail "round $round: the window did not close right after the save"
  grep -qF "velno-trace: close request: refused" "$log" && fail "round $round: the close right after the save was questioned"
  expect_copy_exit
done
echo "desktop close after save test passed ($rounds rounds)"
