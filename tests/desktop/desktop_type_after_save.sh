#!/usr/bin/env bash
# Customers typed one after another in the real window, under the current X display (the CTest
# wraps it in xvfb-run), on a workshop of 30,000 customers, whose registers take seconds to be
# read again after each save. As a person at the counter does: "Novo cliente", the name and
# Return to save, and, once the page has drawn the save, Return again on "Novo cliente", which
# has the focus back, and the next name at once. The keys of the next customer go 0 to 1 s after
# the page drew the save, a little later at each try, while the registers are being read and
# drawn again: each name must reach its own new form whole and be saved as typed.
#   desktop_type_after_save.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
tries=16
# One name more than tries: the first is typed before any save.
names=()
for i in $(seq 0 "$tries"); do names+=("Tipo a-$(printf '%02d' "$i")"); done

leave_setup_wizard
add_customers 30000

# The page's stall probe on: its longest stall is told at the end, for the record.
start_copy typing VELNO_QA_STALLS=1
press "Clientes"
focus_on "Novo cliente"
saved=0
for name in "${names[@]}"; do
  if [ "$saved" -gt 0 ]; then
    # The page drew the last save; the next customer's keys follow after 0 to 1 s.
    wait_for "velno-timing: save_customer drawn" 30 "$saved" || fail "the page did not draw the save of customer $saved"
    sleep "$("$python" -c "print(($saved - 1) / ($tries - 1))")"
  fi
  xdotool key Return  # "Novo cliente"
  xdotool type --delay 40 "$name"
  xdotool key Return
  saved=$((saved + 1))
  wait_for "velno-trace: answered save_customer" 30 "$saved" || fail "\"$name\" was not saved"
done
# Every read of the registers asked for has been answered and drawn before the window closes.
wait_for "velno-timing: save_customer drawn" 30 "$saved" || fail "the page did not draw the last save"
wait_for "velno-timing: load_workspace drawn" 120 $((saved + 1)) || fail "the registers were not read again"
stop_copy
longest="$(grep -oE 'velno-stall: page [0-9]+' "$log" | awk '{print $3}' | sort -n | tail -1)"
echo "longest page stall: ${longest:-none over 50} ms"
echo "page stalls, in order: $(grep -oE 'velno-stall: page [0-9]+' "$log" | awk '{print $3}' | tr '\n' ' ')"
database="$(find "$work/data" -name vezivud.sqlite3 -print -quit)"
stored="$("$python" - "$database" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    for (name,) in db.execute("SELECT name FROM customers WHERE name NOT LIKE 'Cliente antigo %' ORDER BY name"):
        print(name)
PY
)"
expected="$(printf '%s\n' "${names[@]}")"
[ "$stored" = "$expected" ] || fail "the customers saved are not the names typed: $(echo "$stored" | tr '\n' '|')"
echo "desktop type after save test passed"
