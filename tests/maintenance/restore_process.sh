#!/usr/bin/env bash
# A backup made by the application restores through the commands and a restart of the test host
# process: customer "Maria" is saved and backed up, "Depois" is saved after the backup, the
# backup is selected and prepared, close_for_recovery ends the process with code 0, and the next
# process starts with the restored data (only "Maria"), nothing pending, and the restore
# recorded. Usage: restore_process.sh <velno-testhost>
set -euo pipefail
host="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/conjuntos" "$work/seguranca"

fail() { echo "restore_process: $*" >&2; [ -f "$work/err" ] && cat "$work/err" >&2; exit 1; }

start_host() {
  : > "$work/out"
  "$host" --data "$work/dados" --port 0 > "$work/out" 2> "$work/err" &
  pid=$!
  for _ in $(seq 1 300); do
    if grep -q "listening on" "$work/out"; then
      port="$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/out")"
      return
    fi
    kill -0 "$pid" 2>/dev/null || fail "the host ended at start"
    sleep 0.1
  done
  fail "the host did not start"
}

# call NAME [JSON]: prints the answer's body; the HTTP status goes to $work/status.
call() {
  curl -s -o "$work/body" -w '%{http_code}' -X POST -H "Origin: http://127.0.0.1:$port" \
    -H "Content-Type: application/json" --data "${2:-}" "http://127.0.0.1:$port/ipc/$1" > "$work/status" || true
  cat "$work/body"
}

expect_ok() { [ "$(cat "$work/status")" = 200 ] || fail "$1 answered $(cat "$work/status"): $(cat "$work/body")"; }

customer='{"input":{"name":"NAME","document":"","phone":"","email":"","address":"","notes":""}}'

# First run: Maria, a complete backup into the destination the picker answers.
export VELNO_QA_MAINTENANCE_DESTINATION="$work/conjuntos"
start_host
call save_customer "${customer/NAME/Maria}" > /dev/null; expect_ok save_customer
set_folder="$(call create_complete_backup | python3 -c 'import json,sys; print(json.load(sys.stdin)["directory"])')"
expect_ok create_complete_backup
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# Second run: Depois, then the set selected and prepared, and the process closed for recovery.
export VELNO_QA_MAINTENANCE_SOURCE="$set_folder" VELNO_QA_MAINTENANCE_DESTINATION="$work/seguranca"
start_host
call save_customer "${customer/NAME/Depois}" > /dev/null; expect_ok save_customer
[ "$(call close_for_recovery)" = '"Não há restauração preparada."' ] || fail "close_for_recovery without a restore"
kill -0 "$pid" 2>/dev/null || fail "the host ended without a prepared restore"
token="$(call select_restore_backup | python3 -c 'import json,sys; print(json.load(sys.stdin)["selection_token"])')"
expect_ok select_restore_backup
call prepare_restore_backup "{\"input\":{\"selection_token\":\"$token\",\"confirmation\":\"RESTAURAR\",\"allow_other_installation\":false}}" > /dev/null
expect_ok prepare_restore_backup
[ "$(call maintenance_status | python3 -c 'import json,sys; print(json.load(sys.stdin)["pending"])')" = True ] \
  || fail "nothing pending after the preparation"
[ "$(call close_for_recovery)" = null ] || fail "close_for_recovery did not answer null"
set +e
wait "$pid"
code=$?
set -e
pid=""
[ "$code" = 0 ] || fail "close_for_recovery ended the host with code $code"

# Third run: the restore is applied before anything is served.
start_host
grep -q "restauração aplicada" "$work/err" || fail "the start did not report the restore"
names="$(call load_workspace | python3 -c 'import json,sys; print(",".join(sorted(c["name"] for c in json.load(sys.stdin)["customers"])))')"
[ "$names" = Maria ] || fail "the restored customers are '$names'"
[ "$(call maintenance_status | python3 -c 'import json,sys; print(json.load(sys.stdin)["pending"])')" = False ] \
  || fail "still pending after the restart"
ls "$work/dados"/.restore-complete-*.json > /dev/null || fail "no completion record"
echo "restore_process: restored through the commands and a restart"
