#!/usr/bin/env bash
# One area's view in the real window, under the current X display (the CTest wraps it in
# xvfb-run): a fresh installation's set-up wizard is left for later, then a new copy opens the
# view from the sidebar with the keyboard (Tab until the page reports its entry focused), waits
# until the view has sent each of the named commands and drawn their answers, and keeps a
# screenshot of it.
#   desktop_view.sh EXECUTABLE SCREENSHOT SIDEBAR_ENTRY COMMAND...
set -uo pipefail
exe="$1" picture="$2" entry="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
export VELNO_QA_MESSAGE_ANSWER=cancel

leave_setup_wizard

start_copy view
press "$entry"
for command in "$@"; do
  wait_for "velno-trace: command $command" 60 || fail "the view did not send $command"
done
wait_drawn 60 || fail "the view's answers were not all drawn"
import -window root "$picture" || fail "no screenshot"
[ -s "$picture" ] || fail "empty screenshot"
stop_copy
echo "desktop view test passed; screenshot: $picture"
