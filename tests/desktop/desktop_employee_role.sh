#!/usr/bin/env bash
# The employee form's "Função / cargo" in the real window, under the current X display (the CTest
# wraps it in xvfb-run), driven by real keyboard input, as a person types: each field's text once
# the page shows the focus in that field, none between its keys. "Funcionários" and then "Novo
# funcionário", each reached with Tab by its name, open the form, whose first field takes the
# focus:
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

leave_setup_wizard

start_copy form
press "Funcionários"
wait_for "velno-timing: list_employees drawn" 60 || fail "the employee list was not drawn"
press "Novo funcionário"

# Types a field's text the way a person does: once the screen shows the focus in the field named
# $1, the keys of $2. The texts stay within the keyboard's map: xdotool types another letter by
# remapping a key for a moment, which a loaded machine may miss.
field() {
  wait_for_focus "$1" 30 || fail "the focus is on \"$(focused)\" instead of \"$1\""
  xdotool type --delay 40 "$2"
}

saves=0
save() {
  xdotool key Return  # the form's submit, from the phone field
  saves=$((saves + 1))
  wait_for "velno-trace: command save_employee" 30 $saves || fail "the employee form was not saved"
  wait_for "velno-timing: list_employees drawn" 60 $((saves + 1)) || fail "the saved employee was not drawn in the list"
}

field "Nome completo" "Ana Souza"
xdotool key Tab
field "Função / cargo" "Chefe de patio"
xdotool key Tab
field "Telefone com DDD" "11934567890"
save

# The saved form gives the focus back to "Novo funcionário".
wait_for_focus "Novo funcionário" 30 || fail "the focus did not come back to \"Novo funcionário\": \"$(focused)\""
xdotool key Return
field "Nome completo" "Bruno Reis"
xdotool key Tab
field "Função / cargo" "Chefe"
xdotool key Up Return  # the last entry of the list, "Outra função personalizada"
field "Outra função" " de oficina"
xdotool key Tab
field "Telefone com DDD" "11955554444"
save
stop_copy

saved="$("$python" - "$(find "$XDG_DATA_HOME" -name vezivud.sqlite3 -print -quit)" <<'PY'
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
