#!/usr/bin/env bash
# A restore from the card "Segurança e recuperação" of the real window, under the current X
# display (the CTest wraps it in xvfb-run), the folder pickers answered by their test variables.
# Each copy starts afresh on the same data folder; customers are written straight into the
# database file while no copy runs:
#   1. a fresh installation's set-up wizard is left for later; customer "Maria" is added;
#   2. "Criar backup completo" writes a set; customer "Depois" is added after it;
#   3. "Selecionar backup para restaurar" chooses that set, "RESTAURAR" is typed and the restore
#      prepared, and "Fechar para restaurar" ends the program with 0;
#   4. with the safety backup's drive unplugged a start stops, naming it; the refusal can
#      cancel the preparation (tried on a copy of the data folder), and a second copy started
#      while it asks brings it forward;
#   5. with the drive back the next start applies the restore before the window opens: only
#      "Maria" is left, nothing is pending and the completion record is written.
# The sidebar's "Minha oficina" and the card's buttons are reached with Tab by their names.
#   desktop_restore.sh EXECUTABLE SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
mkdir "$work/conjuntos" "$work/seguranca"
export VELNO_QA_MESSAGE_ANSWER=cancel

# Runs SQL on the data folder's database; prints what a query answers, one row a line.
database() { find "$work/data" -name vezivud.sqlite3 -print -quit; }
sql() {
  "$python" - "$(database)" "$1" <<'PY'
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1])
for row in connection.execute(sys.argv[2]):
    print("|".join(str(value) for value in row))
connection.commit()
connection.close()
PY
}
# Waits up to $2 seconds for a path matching the pattern $1; prints the first.
wait_for_path() {
  for _ in $(seq $(($2 * 10))); do
    for found in $1; do
      [ -e "$found" ] && echo "$found" && return 0
    done
    sleep 0.1
  done
  return 1
}
# The page's words on screen, as it last reported them; whether they list both customers.
screen_text() { grep "velno-text: " "$log" | tail -1; }
lists_both() { [[ "$(screen_text)" == *Maria* && "$(screen_text)" == *Depois* ]]; }
# The refusal's question, answered as a person does: the page loads and asks behind it while it
# waits; once it has asked, "Cancelar restauração preparada" is pressed. The window must then
# open as at any start: the customers listed, the close guard reporting a form being filled in.
cancel_from_the_refusal() {
  log="$work/copy-cancelled.log"
  # The window, blank until the start completes, stays hidden until the question is answered.
  watch_for_window
  env -u VELNO_QA_MESSAGE_ANSWER XDG_DATA_HOME="$work/data-cancelada" "$exe" >"$log" 2>&1 &
  copy=$!
  wait_for "velno-trace: page loaded velno://app/index.html" 60 || fail "the page did not load behind the refusal"
  local question=""
  for _ in $(seq 100); do
    question="$(xdotool search --onlyvisible --name "inicialização interrompida" 2>/dev/null | head -1)"
    [ -n "$question" ] && break
    sleep 0.1
  done
  [ -n "$question" ] || fail "the refusal did not ask whether to cancel the prepared restore"
  # A second copy started meanwhile hands over: the question takes the keyboard.
  timeout 60 "$exe" >"$work/second.log" 2>&1 || fail "the second copy ended with $?: $(cat "$work/second.log")"
  wait_for "velno-trace: hand-over" 30 || fail "the copy asking did not take the hand-over"
  # A person reads it while the page, behind it, asks for the workspace.
  wait_for "velno-trace: command load_workspace" 60 || fail "the page did not ask for the workspace behind the refusal"
  # A person reads the question for a moment: a window shown a little after the hand-over or the
  # page's call shows then.
  sleep 2
  expect_never_shown "the blank window showed while the refusal asked"
  # "Fechar" comes first and holds the focus; the next button cancels the preparation.
  xdotool key Tab Return
  wait_for "velno-trace: answered load_workspace" 60 || fail "the page's first calls were not answered after the cancel"
  wait_drawn 120 || fail "the page's first answers were not all drawn after the cancel"
  grep -q "answered .* (refused)" "$log" && fail "a call of the page was refused: $(grep "(refused)" "$log")"
  main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
  [ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title after the cancel, found: $main"
  xdotool windowfocus --sync "$main" || fail "the window did not take the keyboard focus"
  press "Clientes"
  wait_until 60 lists_both || fail "Clientes does not list Maria and Depois after the cancel: $(screen_text)"
  local screen
  screen="$(grep "velno-text: " "$log" | tail -1)"
  for word in Maria Depois; do
    [[ "$screen" == *"$word"* ]] || fail "Clientes does not list $word after the cancel: $screen"
  done
  for word in "Banco indisponível" "Aguardando banco local" "state not managed"; do
    [[ "$screen" == *"$word"* ]] && fail "the window shows \"$word\" after the cancel: $screen"
  done
  # A customer being typed in: the close request is refused with the unsaved-edits question.
  press "Novo cliente"
  wait_for_focus "Nome completo ou razão social" 30 || fail "the customer form did not put the focus on the name: \"$(focused)\""
  xdotool type --delay 40 "Nova Cliente"
  # The open form's report to the close guard answered and drawn.
  wait_drawn 60 || fail "the open form was not reported to the close guard"
  request_close
  wait_for "velno-trace: close request: refused, discard dialog" 10 || fail "the close guard did not see the form being filled in"
  kill "$copy"; wait "$copy" 2>/dev/null; copy=""
}
# Opens "Minha oficina", its answers drawn.
open_settings() {
  press "Minha oficina"
  wait_for "velno-trace: command maintenance_status" 60 || fail "the settings view did not read the maintenance status"
  wait_drawn 60 || fail "the settings view's answers were not all drawn"
}

leave_setup_wizard
sql "INSERT INTO customers (id, name) VALUES ('c1', 'Maria')"

start_copy backup VELNO_QA_MAINTENANCE_DESTINATION="$work/conjuntos"
open_settings
count_lines "velno-trace: command set_edit_guard"
reports="$counted"
press "Criar backup completo"
wait_for "velno-trace: command create_complete_backup" 30 || fail "the card did not call create_complete_backup"
manifest="$(wait_for_path "$work/conjuntos/VELNO-Backup-*/manifesto.json" 120)" || fail "no backup set was written"
set_folder="$(dirname "$manifest")"
# The set is written before the card's answer: the window stays busy, and a close would be held,
# until the page has reported the backup's start and its end to the close guard and drawn them.
wait_for "velno-trace: command set_edit_guard" 120 $((reports + 2)) || fail "the card did not report the backup's end"
wait_drawn 60 || fail "the backup's end was not drawn"
stop_copy
sql "INSERT INTO customers (id, name) VALUES ('c2', 'Depois')"

start_copy restore VELNO_QA_MAINTENANCE_SOURCE="$set_folder" VELNO_QA_MAINTENANCE_DESTINATION="$work/seguranca"
open_settings
press "Selecionar backup para restaurar"
wait_for "velno-trace: command select_restore_backup" 30 || fail "the card did not call select_restore_backup"
# The dialog puts the focus on its first field, the confirmation.
wait_for_focus "Digite RESTAURAR para confirmar" 60 || fail "the restore dialog did not put the focus on the confirmation: \"$(focused)\""
xdotool type --delay 20 "RESTAURAR"
xdotool key Return
data_folder="$(dirname "$(database)")"
wait_for_path "$data_folder/.velno-restore-pending.json" 120 > /dev/null || fail "the restore was not prepared"
wait_for "velno-trace: command prepare_restore_backup" 1 || fail "the card did not call prepare_restore_backup"
# The prepared card, once drawn, puts the focus on "Fechar para restaurar".
wait_for_focus "Fechar para restaurar" 60 || fail "the prepared card did not put the focus on \"Fechar para restaurar\": \"$(focused)\""
import -window root "$picture" || fail "no screenshot"
xdotool key Return
wait_for "velno-trace: command close_for_recovery" 30 || fail "the card did not call close_for_recovery"
expect_copy_exit

# The safety backup's drive unplugged: the start stops, naming the missing set and what to do.
# Answered "Fechar", the program ends with 1 and the restore stays prepared; on a copy of the
# data folder, answered "Cancelar restauração preparada", the preparation is cancelled and the
# window opens on the data as they are.
mv "$work/seguranca" "$work/seguranca-fora"
log="$work/copy-unplugged.log"
timeout 120 env VELNO_QA_MESSAGE_ANSWER=cancel "$exe" >"$log" 2>&1
[ $? -eq 1 ] || fail "a start stopped by an unplugged safety backup did not end with 1"
grep -qF "$work/seguranca/VELNO-Backup-" "$log" || fail "the refusal did not name the missing safety backup"
grep -qF "Reconecte a unidade" "$log" || fail "the refusal did not say what to do"
[ -e "$data_folder/.velno-restore-pending.json" ] || fail "the refused restore is no longer prepared"
cp -a "$work/data" "$work/data-cancelada"
cancel_from_the_refusal
cancelled_folder="$work/data-cancelada/${data_folder#"$work/data/"}"
[ -e "$cancelled_folder/.velno-restore-pending.json" ] && fail "the restore was not cancelled from the refusal"
ls -d "$cancelled_folder"/.maintenance-* > /dev/null 2>&1 && fail "the cancelled restore kept its staging folder"
mv "$work/seguranca-fora" "$work/seguranca"

start_copy restored
grep -q "restauração aplicada" "$log" || fail "the start did not report the restore"
stop_copy
[ "$(sql "SELECT name FROM customers ORDER BY name")" = Maria ] || fail "the restored customers are: $(sql "SELECT name FROM customers")"
[ -e "$data_folder/.velno-restore-pending.json" ] && fail "the restore is still pending"
ls "$data_folder"/.restore-complete-*.json > /dev/null 2>&1 || fail "no completion record"
ls "$work/seguranca"/VELNO-Backup-*/manifesto.json > /dev/null 2>&1 || fail "no safety backup"
echo "desktop restore test passed; screenshot: $picture"
