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
# The card's buttons are reached with Tab from the sidebar's "Minha oficina".
#   desktop_restore.sh EXECUTABLE SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
mkdir "$work/conjuntos" "$work/seguranca"
export VELNO_QA_MESSAGE_ANSWER=cancel
settings_button=13      # "Minha oficina", the sidebar's last view
backup_button=19       # controls from "Minha oficina" to "Criar backup completo"

# Runs SQL on the data folder's database; prints what a query answers, one row a line.
database() { find "$work/data" -name vezivud.sqlite3 -print -quit; }
sql() {
  python3 - "$(database)" "$1" <<'PY'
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
# The refusal's question, answered as a person does: the page loads and asks behind it while it
# waits; after a few seconds "Cancelar restauração preparada" is pressed. The window must then
# open as at any start: the customers listed, the close guard reporting a form being filled in.
cancel_from_the_refusal() {
  log="$work/copy-cancelled.log"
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
  # A second copy started meanwhile hands over: the question takes the keyboard, and the window,
  # blank until the start completes, stays hidden.
  timeout 30 "$exe" >"$work/second.log" 2>&1 || fail "the second copy ended with $?: $(cat "$work/second.log")"
  wait_for "velno-trace: hand-over" 10 || fail "the copy asking did not take the hand-over"
  [ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)" ] ||
    fail "the hand-over showed the blank window over the question"
  sleep 4  # the time a person takes to read it; the page keeps asking meanwhile
  # "Fechar" comes first and holds the focus; the next button cancels the preparation.
  xdotool key Tab Return
  wait_for "velno-trace: answered load_workspace" 30 || fail "the page's first calls were not answered after the cancel"
  grep -q "answered .* (refused)" "$log" && fail "a call of the page was refused: $(grep "(refused)" "$log")"
  main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
  [ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title after the cancel, found: $main"
  xdotool windowfocus --sync "$main" || fail "the window did not take the keyboard focus"
  sleep 1
  xdotool key Tab Tab Return  # "Clientes", the sidebar's second control
  sleep 2
  local screen
  screen="$(grep "velno-text: " "$log" | tail -1)"
  for word in Maria Depois; do
    [[ "$screen" == *"$word"* ]] || fail "Clientes does not list $word after the cancel: $screen"
  done
  for word in "Banco indisponível" "Aguardando banco local" "state not managed"; do
    [[ "$screen" == *"$word"* ]] && fail "the window shows \"$word\" after the cancel: $screen"
  done
  # A customer being typed in: the close request is refused with the unsaved-edits question.
  # "Novo cliente" comes after the other sidebar entries and the search box.
  for _ in $(seq 13); do xdotool key Tab; done
  xdotool key Return
  sleep 0.8
  xdotool type --delay 40 "Nova Cliente"
  sleep 1
  request_close
  wait_for "velno-trace: close request: refused, discard dialog" 10 || fail "the close guard did not see the form being filled in"
  kill "$copy"; wait "$copy" 2>/dev/null; copy=""
}
# Opens "Minha oficina" and presses the control $1 Tabs after it.
press_in_settings() {
  for _ in $(seq "$settings_button"); do xdotool key Tab; done
  xdotool key Return
  wait_for "velno-trace: command maintenance_status" 20 || fail "the settings view did not read the maintenance status"
  sleep 1
  for _ in $(seq "$1"); do xdotool key Tab; done
  xdotool key Return
}

start_copy wizard
xdotool key shift+Tab Return
wait_for "velno-trace: command save_personalization" 10 || fail "the set-up wizard could not be left for later"
stop_copy
sql "INSERT INTO customers (id, name) VALUES ('c1', 'Maria')"

start_copy backup VELNO_QA_MAINTENANCE_DESTINATION="$work/conjuntos"
press_in_settings "$backup_button"
wait_for "velno-trace: command create_complete_backup" 10 || fail "the card did not call create_complete_backup"
manifest="$(wait_for_path "$work/conjuntos/VELNO-Backup-*/manifesto.json" 120)" || fail "no backup set was written"
set_folder="$(dirname "$manifest")"
stop_copy
sql "INSERT INTO customers (id, name) VALUES ('c2', 'Depois')"

start_copy restore VELNO_QA_MAINTENANCE_SOURCE="$set_folder" VELNO_QA_MAINTENANCE_DESTINATION="$work/seguranca"
press_in_settings $((backup_button + 2))
wait_for "velno-trace: command select_restore_backup" 10 || fail "the card did not call select_restore_backup"
# The dialog puts the focus on its first field, the confirmation.
sleep 2
xdotool type --delay 20 "RESTAURAR"
xdotool key Return
data_folder="$(dirname "$(database)")"
wait_for_path "$data_folder/.velno-restore-pending.json" 120 > /dev/null || fail "the restore was not prepared"
wait_for "velno-trace: command prepare_restore_backup" 1 || fail "the card did not call prepare_restore_backup"
sleep 3  # let the card show the prepared restore for the picture
import -window root "$picture" || fail "no screenshot"
# The prepared card puts the focus on "Fechar para restaurar".
xdotool key Return
wait_for "velno-trace: command close_for_recovery" 10 || fail "the card did not call close_for_recovery"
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
