#!/usr/bin/env bash
# The employee form's "Função / cargo" in the real window, under the current X display (the CTest
# wraps it in xvfb-run), driven by real keyboard input, as a person types: a pause before each
# field's text, none between its keys. "Funcionários" (the sidebar's fourth control) and then
# "Novo funcionário" (past the other sidebar entries and the search box) open the form, whose
# first field takes the focus:
#   1. a role outside the list typed in the picker and left with Tab: the Tab goes on to the phone
#      and the phone typed next stays the phone (a field that appeared under the Tab once took it,
#      with its text selected, and the phone replaced the role);
#   2. a role started in the picker and carried on in "Outra função", opened from its creation
#      entry with the focus in it: what is typed next extends the role instead of replacing it.
# Both employees are then read from the database.
#   desktop_employee_role.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
employees_entry=4
# From "Funcionários": the nine sidebar entries after it, the search box, then "Novo funcionário".
to_new_employee=11

# The wizard of a fresh installation: "Salvar e sair" is the control just before its title.
start_copy wizard
xdotool key shift+Tab Return
wait_for "velno-trace: command save_personalization" 10 || fail "the set-up wizard could not be left for later"
stop_copy

start_copy form
for _ in $(seq $employees_entry); do xdotool key Tab; done
xdotool key Return
wait_for "velno-trace: answered list_employees" 20 || fail "the employee list was not read"
sleep 0.5
for _ in $(seq $to_new_employee); do xdotool key Tab; done
xdotool key Return
sleep 0.8  # the dialog opens and puts the focus on its first field

# Types a field's text the way a person does: a moment to look, then the keys. The texts stay
# within the keyboard's map: xdotool types another letter by remapping a key for a moment, which
# a loaded machine may miss.
field() {
  sleep 0.4
  xdotool type --delay 40 "$1"
}

saves=0
save() {
  xdotool key Return  # the form's submit, from the phone field
  saves=$((saves + 1))
  wait_for "velno-trace: command save_employee" 10 $saves || fail "the employee form was not saved"
  wait_for "velno-trace: answered list_employees" 10 $((saves + 1)) || fail "the saved employee was not read back"
  sleep 0.5
}

field "Ana Souza"
xdotool key Tab
field "Chefe de patio"
xdotool key Tab
field "11934567890"
save

# The saved form gave the focus back to "Novo funcionário".
xdotool key Return
sleep 0.8
field "Bruno Reis"
xdotool key Tab
field "Chefe"
xdotool key Up Return  # the last entry of the list, "Outra função personalizada"
field " de oficina"
xdotool key Tab
field "11955554444"
save
stop_copy

saved="$(python3 - "$(find "$XDG_DATA_HOME" -name vezivud.sqlite3 -print -quit)" <<'PY'
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT name, role, phone FROM employees ORDER BY name")
print("\n".join("|".join(row) for row in rows))
PY
)"
expected="Ana Souza|Chefe de patio|11934567890
Bruno Reis|Chefe de oficina|11955554444"
[ "$saved" = "$expected" ] || fail "the employees were saved as
$saved
instead of
$expected"
echo "desktop employee role test passed"
