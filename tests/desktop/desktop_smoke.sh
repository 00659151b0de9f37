#!/usr/bin/env bash
# Runs the desktop program under the current X display (the CTest wraps it in xvfb-run):
# the page loads (and calls load_workspace when the built page has it, its start-up calls answered
# and drawn), the window has the page's icon, a screenshot is taken, a second copy hands over and
# ends with 0, and closing the window ends the first with 0. A start-up that fails ends with 1;
# shown to a person, its report waits in a box, which a second copy brings forward while the
# blank window stays hidden.
#   desktop_smoke.sh EXECUTABLE UI_DIST SCREENSHOT IDENTIFIER
# IDENTIFIER is the executable's QA identifier: the start-up guard is asked to expect exactly it.
set -uo pipefail
exe="$1" dist="$2" screenshot="$3" identifier="$4"
picture="${screenshot%.png}-failure.png"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER="$identifier"

log="$work/first.log"
"$exe" >"$log" 2>&1 &
copy=$!
wait_for "velno-trace: page loaded velno://app/index.html" 60 || fail "the page did not load"
if grep -qs load_workspace "$dist"/assets/*.js; then
  wait_for "velno-trace: command load_workspace" 30 || fail "the page did not call load_workspace"
  # The start-up's last call (the set-up wizard of a fresh installation reads it).
  wait_for "velno-trace: command load_personalization" 60 || fail "the page did not read the personalization"
  # The first view painted: no start-up call keeps the page busy when the window is closed.
  wait_drawn 60 || fail "the page's start-up calls were not all answered and drawn"
fi
# The window carries the page's icon, which the task bar and the window switcher show. grep
# reads the whole listing: stopping at the first match would end xprop early on a broken pipe.
xprop -name "VELNO Vezivud" _NET_WM_ICON | grep -F "Icon (128 x 128)" >/dev/null || fail "the window has no icon"
import -window root "$screenshot" || fail "no screenshot"
[ -s "$screenshot" ] || fail "empty screenshot"

timeout 20 "$exe" --extra-argument >"$work/second.log" 2>&1
second=$?
[ "$second" -eq 0 ] || fail "the second copy ended with $second: $(cat "$work/second.log")"
wait_for "velno-trace: hand-over" 30 || fail "the running copy was not brought to the front"
kill -0 "$copy" 2>/dev/null || fail "the first copy ended after the hand-over"

main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
[ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title, found: $main"
stop_copy
[ -f "$XDG_DATA_HOME/$identifier/vezivud.sqlite3" ] || fail "no database in the data folder"
# A start-up that cannot pass its hook (the data folder's place is a file) ends with 1 and the
# fatal report on standard error.
rm -rf "$XDG_DATA_HOME" && echo x >"$XDG_DATA_HOME"
timeout 60 "$exe" >"$work/failed.log" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "a failed start-up ended with $code"
grep -qF "Inicialização interrompida." "$work/failed.log" || fail "no fatal report: $(cat "$work/failed.log")"
grep -qF "Consulte o suporte antes de manipular a pasta de dados." "$work/failed.log" || fail "incomplete report"
# The same start shown to a person: the report waits in its box. A second copy started meanwhile
# hands over; the box keeps the keyboard and the window, blank, never shows: watched from before
# the start until the program has ended.
log="$work/failed-box.log"
watch_for_window
env -u VELNO_QA_MESSAGE_ANSWER "$exe" >"$log" 2>&1 &
copy=$!
box=""
for _ in $(seq 600); do
  box="$(xdotool search --onlyvisible --name "inicialização interrompida" 2>/dev/null | head -1)"
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "the failed start-up showed no report"
timeout 20 "$exe" >"$work/second-failed.log" 2>&1
second=$?
[ "$second" -eq 0 ] || fail "the second copy ended with $second: $(cat "$work/second-failed.log")"
wait_for "velno-trace: hand-over" 30 || fail "the copy with the report did not take the hand-over"
# A person reads the report for a moment: a window shown a little after the hand-over shows then.
sleep 2
# The report's OK ends the start.
xdotool key Return
for _ in $(seq 300); do kill -0 "$copy" 2>/dev/null || break; sleep 0.1; done
kill -0 "$copy" 2>/dev/null && fail "the report's OK did not end the program"
wait "$copy"
code=$?
copy=""
[ "$code" -eq 1 ] || fail "the failed start-up shown in a box ended with $code"
expect_never_shown "the blank window showed while the start-up report waited in its box"
echo "desktop smoke test passed; screenshot: $screenshot"
