#!/usr/bin/env bash
# Customers typed one after another in the real window, under the current X display (the CTest
# wraps it in xvfb-run), on a workshop of 30,000 customers, whose registers take seconds to be
# read again after each save. As a person at the counter does: "Novo cliente", a name typed 0.7 s
# later, Return to save, and as soon as the notice says it is saved, Return again on "Novo
# cliente", which has the focus back. Every name must be saved whole, as typed.
#   desktop_type_after_save.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
sidebar_buttons=13
names=("Kill q10-001" "Kill q10-002" "Kill q10-003" "Kill q10-004")

leave_setup_wizard
add_customers 30000

start_copy typing
# "Clientes" (the sidebar's second control), then past the other entries and the search box
# to "Novo cliente".
xdotool key Tab Tab Return
sleep 0.5
for _ in $(seq "$sidebar_buttons"); do xdotool key Tab; done
saved=0
for name in "${names[@]}"; do
  xdotool key Return  # "Novo cliente"
  sleep 0.7
  xdotool type --delay 40 "$name"
  xdotool key Return
  saved=$((saved + 1))
  wait_for "velno-trace: answered save_customer" 30 "$saved" || fail "\"$name\" was not saved"
  # A person goes on once the screen says it is saved: the page has drawn the answer.
  wait_for "velno-timing: save_customer drawn" 30 "$saved" || fail "the page did not draw the save of \"$name\""
  sleep 0.3
done
# Every reload asked for has been answered and drawn before the window closes.
wait_for "velno-trace: answered load_workspace" 120 $((saved + 1)) || fail "the registers were not read again"
sleep 2
stop_copy
database="$(find "$work/data" -name vezivud.sqlite3 -print -quit)"
stored="$(python3 - "$database" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    for (name,) in db.execute("SELECT name FROM customers WHERE name NOT LIKE 'Cliente antigo %' ORDER BY name"):
        print(name)
PY
)"
expected="$(printf '%s\n' "${names[@]}")"
[ "$stored" = "$expected" ] || fail "the customers saved are not the names typed: $(echo "$stored" | tr '\n' '|')"
echo "desktop type after save test passed"
