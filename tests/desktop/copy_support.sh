# Helpers of the desktop scripts that drive one copy of the program at a time, sourced by them:
# $copy is the copy's process, $log its output and $picture where a failure's screenshot goes;
# start_copy and stop_copy also use $exe, $title, $work and $here, and set $main.

# Every script runs its copies in a fresh work folder of its own, removed at the end with the
# copy and the window watch still running, if any; the data and runtime folders are the copies' own.
work="$(mktemp -d)"
copy=""
watcher=""
trap '[ -n "$copy" ] && kill "$copy" 2>/dev/null; [ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" VELNO_QA_TRACE=1
title="VELNO Vezivud"
log=/dev/null
# The interpreter itself, asked for once: a version manager's shim in front of it (pyenv's) takes
# seconds to start on a loaded machine, and the scripts start Python for every close request.
python="$(python3 -c 'import sys; print(sys.executable)')"

fail() {
  echo "FAIL: $*"
  import -window root "$picture" 2>/dev/null && echo "screen at the failure: $picture"
  echo "--- log of the copy:"
  cat "$log"
  exit 1
}
# The waits below look at the log ten times a second with the shell's own builtins: on a loaded
# machine every process a script starts takes a good part of a second, and a grep and a sleep per
# look made the scripts' own waiting cost more than the page they wait for.
# How many lines of the log hold the text $1, in `counted`; the last of them in `last_line`.
# Only whole lines count: on a loaded machine the program may be read between the two writes of
# one line, and half a focus report ("Financ") would stand for a key's report and name no control.
count_lines() {
  local line
  counted=0 last_line=""
  while IFS= read -r line; do
    if [[ "$line" == *"$1"* ]]; then
      counted=$((counted + 1)) last_line="$line"
    fi
  done <"$log"
}
# A tenth of a second: a read that times out on a pipe no one writes.
mkfifo "$work/idle"
tick() { read -rt 0.1 _ <>"$work/idle" || true; }

# Waits up to $2 seconds until the text $1 shows at least $3 (default 1) times in the log;
# gives up at once when the copy has ended.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    count_lines "$1"
    [ "$counted" -ge "${3:-1}" ] && return 0
    if ! kill -0 "$copy" 2>/dev/null; then
      count_lines "$1"
      [ "$counted" -ge "${3:-1}" ]
      return
    fi
    tick
  done
  return 1
}

# Waits up to $1 seconds until the command after it succeeds, tried every tenth of a second.
wait_until() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    tick
  done
  return 1
}
# Waits up to $1 seconds until every call the page sent is answered and drawn: the core's answer
# traced, and the page's line once it has drawn the frame after it ("velno-timing: NAME drawn").
wait_drawn() {
  local i line sent answered drawn
  local drawn_line='velno-timing: [a-z_]* drawn '
  for ((i = 0; i < $1 * 10; i++)); do
    sent=0 answered=0 drawn=0
    while IFS= read -r line; do
      case "$line" in
        "velno-trace: command "*) sent=$((sent + 1)) ;;
        "velno-trace: answered "*) answered=$((answered + 1)) ;;
        *) [[ "$line" =~ $drawn_line ]] && drawn=$((drawn + 1)) ;;
      esac
    done <"$log"
    [ "$sent" -gt 0 ] && [ "$sent" -eq "$answered" ] && [ "$answered" -eq "$drawn" ] && return 0
    kill -0 "$copy" 2>/dev/null || return 1
    tick
  done
  return 1
}

# The control the page last reported holding the keyboard focus, by its name ("velno-focus: KIND | NAME",
# written once the frame showing the focus is drawn), in `focus`; "(página)" when none holds it.
read_focus() {
  count_lines "velno-focus: "
  focus="${last_line##*velno-focus: }"
  focus="${focus#* | }"
}
focused() {
  read_focus
  echo "$focus"
}
# Whether the focused control is named $1, or $1 and more words (a sidebar entry's count).
focused_is() {
  read_focus
  [ "$focus" = "$1" ] || [[ "$focus" == "$1 "* ]]
}
# Waits up to $2 seconds until the page reports the focus on the control named $1.
wait_for_focus() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    focused_is "$1" && return 0
    kill -0 "$copy" 2>/dev/null || break
    tick
  done
  focused_is "$1"
}
# Reaches the control named $1 with the key $2 (default Tab; shift+Tab goes back), pressed one at
# a time, each once the page has reported where the last one put the focus, at most $3 (default
# 40) times; fails naming where the focus stayed. Keys pressed while the page still draws a view
# just move among what it shows: the name, not a count, tells when the control is reached.
focus_on() {
  local i reports
  for ((i = 0; i < ${3:-40}; i++)); do
    focused_is "$1" && return 0
    count_lines "velno-focus: "
    reports="$counted"
    xdotool key "${2:-Tab}"
    # A key that takes the focus out of the page (past its last control) gets no report. A page
    # busy on a loaded machine reports late: a key pressed before its report would pass the control.
    wait_for "velno-focus: " 30 $((reports + 1)) || kill -0 "$copy" 2>/dev/null || break
  done
  focused_is "$1" || fail "\"$1\" was not reached with ${2:-Tab}; the focus is on \"$(focused)\""
}
# Reaches the control named $1 with Tab and presses it.
press() {
  focus_on "$1"
  xdotool key Return
}

# Watches the display from now until expect_never_shown for the main window being shown (see
# map_watch.py): a window that must stay hidden over a span is checked over all of it, not at an
# instant, after which it might still appear.
watch_for_window() {
  "$python" "$here/map_watch.py" "$title" >"$work/shown" &
  watcher=$!
  wait_until 30 grep -qx watching "$work/shown" || fail "the window watch did not start"
}
# Ends the watch; fails with the text $1 when the main window was shown since it started.
expect_never_shown() {
  kill -TERM "$watcher" && wait "$watcher" || fail "the window watch did not end well"
  watcher=""
  grep -q "^shown " "$work/shown" && fail "$1"
  return 0
}

# Starts a copy with the environment given after its name (VAR=VALUE ...), waits until its page
# has read the personalization and drawn every start-up answer, and gives its window ($main) the
# keyboard focus.
start_copy() {
  log="$work/copy-$1.log"
  shift
  : >"$log"  # there before the first look at it, which may come before the copy opens it
  env "$@" "$exe" >"$log" 2>&1 &
  copy=$!
  wait_for "velno-trace: page loaded velno://app/index.html" 60 || fail "the page did not load"
  wait_for "velno-trace: command load_personalization" 120 || fail "the page did not read the personalization"
  wait_drawn 120 || fail "the page's start-up answers were not all drawn"
  main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
  [ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title, found: $main"
  xdotool windowfocus --sync "$main" || fail "the window did not take the keyboard focus"
}
# Waits up to 15 seconds for the copy to end by itself and checks that it ended with 0.
expect_copy_exit() {
  local i
  for ((i = 0; i < 150; i++)); do kill -0 "$copy" 2>/dev/null || break; tick; done
  kill -0 "$copy" 2>/dev/null && fail "the program did not end"
  wait "$copy"
  local code=$?
  copy=""
  [ "$code" -eq 0 ] || fail "the program ended with $code"
}
# Asks the window $main to close, as its close button does, and waits up to 5 seconds for the
# copy to judge the request. Under Xvfb without a window manager, a request sent in the instant
# the page changes views is at times never turned into a delete event by the toolkit (the window
# goes on working, the request leaves no trace): it is sent once more then, as a person clicks
# again. The window may be gone by then, so that second sending may fail.
request_close() {
  local judged
  count_lines "velno-trace: close request"
  judged="$counted"
  "$python" "$here/close_window.py" --id "$main" || fail "the close request could not be sent"
  wait_for "velno-trace: close request" 5 $((judged + 1)) ||
    "$python" "$here/close_window.py" --id "$main" 2>/dev/null || true
}
# Closes the window as its close button does; the program must end with 0.
stop_copy() {
  request_close
  expect_copy_exit
}
# Leaves the set-up wizard of a fresh installation's copy for later: "Salvar e sair" is the
# control just before the wizard's title, which takes the focus once the wizard is drawn.
skip_setup_wizard() {
  wait_for_focus "Bem-vindo ao VELNO Vezivud" 60 ||
    fail "the set-up wizard was not drawn with its title focused; the focus is on \"$(focused)\""
  focus_on "Salvar e sair" shift+Tab
  xdotool key Return
  wait_for "velno-trace: command save_personalization" 30 || fail "the set-up wizard could not be left for later"
}
# Starts a copy on a fresh installation, leaves its set-up wizard for later and closes it; extra
# arguments as for start_copy.
leave_setup_wizard() {
  start_copy wizard "$@"
  skip_setup_wizard
  stop_copy
}
# Adds $1 customers to the data folder's database while no copy runs: a workshop of some size,
# whose registers take seconds to be read again after a save, as on a long-used workshop.
add_customers() {
  "$python" - "$work"/data/*/vezivud.sqlite3 "$1" <<'SEED' || fail "the customers could not be added"
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.executemany("INSERT INTO customers (id, name, phone) VALUES (?, ?, ?)",
                   ((f"00000000-0000-4000-8000-{i:012d}", f"Cliente antigo {i}", f"(11) 9{i:08d}")
                    for i in range(int(sys.argv[2]))))
SEED
}
