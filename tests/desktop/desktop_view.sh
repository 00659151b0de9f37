#!/usr/bin/env bash
# One area's view in the real window, under the current X display (the CTest wraps it in
# xvfb-run): a fresh installation's set-up wizard is left for later, then a new copy opens the
# view from the sidebar with the keyboard (the N-th control after the page's first), waits until
# the view has sent each of the named commands, and keeps a screenshot of it.
#   desktop_view.sh EXECUTABLE SCREENSHOT SIDEBAR_POSITION COMMAND...
set -uo pipefail
exe="$1" picture="$2" view_button="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
copy=""
trap '[ -n "$copy" ] && kill "$copy" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" VELNO_QA_TRACE=1 VELNO_QA_MESSAGE_ANSWER=cancel
title="VELNO Vezivud"
log=/dev/null

source "$here/copy_support.sh"

start() {
  log="$work/copy-$1.log"
  "$exe" >"$log" 2>&1 &
  copy=$!
  wait_for "velno-trace: page loaded velno://app/index.html" 60 || fail "the page did not load"
  wait_for "velno-trace: command load_personalization" 30 || fail "the page did not read the personalization"
  sleep 0.5  # let the first view render before keys arrive
  main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
  [ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title, found: $main"
  xdotool windowfocus --sync "$main" || fail "the window did not take the keyboard focus"
}
stop() {
  python3 "$here/close_window.py" --id "$main" || fail "the close request could not be sent"
  for _ in $(seq 150); do kill -0 "$copy" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$copy" 2>/dev/null && fail "the program did not end"
  wait "$copy"
  local code=$?
  copy=""
  [ "$code" -eq 0 ] || fail "the program ended with $code"
}

# The wizard of a fresh installation: "Salvar e sair" is the control just before its title.
start wizard
xdotool key shift+Tab Return
wait_for "velno-trace: command save_personalization" 10 || fail "the set-up wizard could not be left for later"
stop

start view
for _ in $(seq "$view_button"); do xdotool key Tab; done
xdotool key Return
for command in "$@"; do
  wait_for "velno-trace: command $command" 20 || fail "the view did not send $command"
done
sleep 1  # let the answer paint for the picture
import -window root "$picture" || fail "no screenshot"
[ -s "$picture" ] || fail "empty screenshot"
stop
echo "desktop view test passed; screenshot: $picture"
