# Helpers of the desktop scripts that drive one copy of the program at a time, sourced by them:
# $copy is the copy's process, $log its output and $picture where a failure's screenshot goes.

fail() {
  echo "FAIL: $*"
  import -window root "$picture" 2>/dev/null && echo "screen at the failure: $picture"
  echo "--- log of the copy:"
  cat "$log"
  exit 1
}
# Waits up to $2 seconds until the text $1 shows at least $3 (default 1) times in the log;
# gives up at once when the copy has ended.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    [ "$(grep -cF "$1" "$log")" -ge "${3:-1}" ] && return 0
    if ! kill -0 "$copy" 2>/dev/null; then
      [ "$(grep -cF "$1" "$log")" -ge "${3:-1}" ]
      return
    fi
    sleep 0.1
  done
  return 1
}
