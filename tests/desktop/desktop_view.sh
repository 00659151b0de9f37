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
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel

# The wizard of a fresh installation: "Salvar e sair" is the control just before its title.
start_copy wizard
xdotool key shift+Tab Return
wait_for "velno-trace: command save_personalization" 10 || fail "the set-up wizard could not be left for later"
stop_copy

start_copy view
for _ in $(seq "$view_button"); do xdotool key Tab; done
xdotool key Return
for command in "$@"; do
  wait_for "velno-trace: command $command" 20 || fail "the view did not send $command"
done
sleep 1  # let the answer paint for the picture
import -window root "$picture" || fail "no screenshot"
[ -s "$picture" ] || fail "empty screenshot"
stop_copy
echo "desktop view test passed; screenshot: $picture"
