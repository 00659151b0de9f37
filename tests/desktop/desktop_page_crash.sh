#!/usr/bin/env bash
# The page's own process (WebKit's web process, a descendant of the program) killed under the
# window, under the current X display (the CTest wraps it in xvfb-run), on a workshop of 30,000
# customers, whose workspace takes seconds to be read.
#   1. A customer is saved (its answer traced: the core acknowledged the write), a second one's
#      form is opened and a name typed into it, and the page's process gets SIGABRT, as when its
#      renderer crashes (a SIGSEGV sent by kill does not end it: the JavaScript engine's own
#      handler takes it and the process goes on). The program's log names the reason in one
#      line, the window's bar says what happened (traced once drawn), and the page starts again
#      as at any start: its workspace read again and drawn, then the window photographed. The
#      window closes with 0, asking nothing about the typed name, gone with the page; the
#      database holds the saved customer once and not the typed one.
#   2. Another copy: the page's process is killed (SIGKILL, as the out-of-memory killer does), and
#      the reloaded page's process too, as soon as that page asks for its workspace. The window
#      stops reloading and says to close and reopen the application; the workspace call of the
#      lost page is answered with no page to take it, and the window closes with 0.
#   desktop_page_crash.sh EXECUTABLE SCREENSHOTS (the pictures' path without ".png")
set -uo pipefail
exe="$1" shots="$2"
picture="$shots-failure.png"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel
reloaded_line="VELNO Vezivud: aviso: o processo da página terminou (falha do processo); a página foi recarregada."
given_up_line="VELNO Vezivud: aviso: o processo da página terminou (falha do processo) logo após a página ser recarregada; ela não é recarregada de novo."
reloaded_notice="A tela do VELNO Vezivud fechou inesperadamente e foi recarregada. Os registros já salvos estão guardados; confira a tela e refaça as alterações que não foram salvas."
given_up_notice="A tela do VELNO Vezivud fechou de novo logo após ser recarregada. Os registros já salvos estão guardados. Feche e reabra o aplicativo."

# The copy's living web processes, one id a line: WebKitWebProcess anywhere under the program
# (a sandbox may stand between them); a killed one not yet reaped is left out.
web_processes() {
  ps -e -o pid=,ppid=,stat=,comm= | awk -v root="$copy" '
    { parent[$1] = $2; state[$1] = $3; name[$1] = $4 }
    END {
      for (pid in parent) {
        if (name[pid] !~ /^WebKitWebProces/ || state[pid] ~ /^Z/) continue
        for (up = parent[pid]; up > 1 && up != root; up = parent[up]) {}
        if (up == root) print pid
      }
    }'
}
# Waits up to $1 seconds until the copy has exactly one web process other than $2 (none: any),
# in `page`.
wait_for_page_process() {
  local i found
  for ((i = 0; i < $1 * 10; i++)); do
    found="$(web_processes | grep -vx "${2:-none}")"
    if [ "$(echo "$found" | grep -c .)" -eq 1 ]; then
      page="$found"
      return 0
    fi
    tick
  done
  return 1
}
# Fails unless the log holds the text $1 exactly $2 times.
expect_lines() {
  count_lines "$1"
  [ "$counted" -eq "$2" ] || fail "$3 (\"$1\" $counted times in the log)"
}

leave_setup_wizard
add_customers 30000

# 1. Killed with a form open, after an acknowledged save.
start_copy crash
press "Clientes"
press "Novo cliente"
wait_for_focus "Nome completo ou razão social" 30 || fail "the form did not put the focus on the name: \"$(focused)\""
xdotool type --delay 40 "Cliente confirmado"
xdotool key Return
wait_for "velno-trace: answered save_customer" 60 || fail "the customer was not saved"
wait_for "velno-timing: save_customer drawn" 60 || fail "the page did not draw the save"
wait_drawn 120 || fail "the registers read again after the save were not drawn"
# The form open counts as unsaved edits: the page reports it to the close guard.
count_lines "velno-trace: command set_edit_guard"
reports="$counted"
press "Novo cliente"
wait_for_focus "Nome completo ou razão social" 30 || fail "the second form did not put the focus on the name: \"$(focused)\""
xdotool type --delay 40 "Cliente digitado"
wait_for "velno-trace: command set_edit_guard" 30 $((reports + 1)) || fail "the open form was not reported"
wait_drawn 60 || fail "the page's answers were not all drawn before the kill"
wait_for_page_process 30 || fail "no single web process of the window: $(web_processes | tr '\n' ' ')"
count_lines "velno-trace: page loaded velno://app/index.html"
loads="$counted"
count_lines "velno-timing: load_workspace drawn"
workspaces="$counted"
kill -ABRT "$page"
wait_for "$reloaded_line" 60 || fail "the log did not tell the page's process ended and the page was reloaded"
wait_for "velno-trace: notice drawn: $reloaded_notice" 30 || fail "the window did not draw its notice of the reload"
wait_for "velno-trace: page loaded velno://app/index.html" 60 $((loads + 1)) || fail "the page was not loaded again"
wait_for "velno-timing: load_workspace drawn" 120 $((workspaces + 1)) || fail "the reloaded page did not draw its workspace"
wait_drawn 120 || fail "the reloaded page's start-up answers were not all drawn"
import -window root "$shots-reloaded.png" || fail "the window could not be photographed"
expect_lines "VELNO Vezivud: aviso:" 1 "the log did not hold one line about the page's process"
expect_lines "velno-trace: command save_customer" 1 "a save was sent again"
stop_copy
expect_lines "velno-trace: close request: refused" 0 "closing asked about the edits gone with the page"
database="$(find "$work/data" -name vezivud.sqlite3 -print -quit)"
stored="$("$python" - "$database" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    for (name,) in db.execute("SELECT name FROM customers WHERE name NOT LIKE 'Cliente antigo %' ORDER BY name"):
        print(name)
PY
)"
[ "$stored" = "Cliente confirmado" ] || fail "the customers stored are not the one saved: $(echo "$stored" | tr '\n' '|')"

# 2. Killed again as soon as the reloaded page asks for its workspace.
start_copy give-up
wait_for_page_process 30 || fail "no single web process of the window: $(web_processes | tr '\n' ' ')"
first="$page"
count_lines "velno-trace: command load_workspace"
asked="$counted"
kill -KILL "$first"
wait_for "$reloaded_line" 60 || fail "the log did not tell the page was reloaded after the first kill"
wait_for "velno-trace: command load_workspace" 120 $((asked + 1)) || fail "the reloaded page did not ask for its workspace"
wait_for_page_process 30 "$first" || fail "no single new web process after the reload: $(web_processes | tr '\n' ' ')"
kill -KILL "$page"
wait_for "$given_up_line" 60 || fail "the log did not tell the window gave up reloading"
wait_for "velno-trace: notice drawn: $given_up_notice" 30 || fail "the window did not draw its notice to reopen the application"
import -window root "$shots-given-up.png" || fail "the notice could not be photographed"
wait_for "velno-trace: answered load_workspace" 120 $((asked + 1)) || fail "the lost page's workspace call was not answered"
expect_lines "VELNO Vezivud: aviso:" 2 "the log did not hold one line per end of the page's process"
[ -z "$(web_processes)" ] || fail "a web process runs after the window gave up: $(web_processes | tr '\n' ' ')"
stop_copy
echo "desktop page crash test passed"
