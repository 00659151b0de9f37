# The stacking of the windows on the X display, sourced by the desktop scripts that check which
# window is in front (under Xvfb without a window manager, the last one raised).

# Whether the window $1 lies above the window $2 (ids as xdotool prints them); both must be shown.
above() {
  xwininfo -root -children 2>/dev/null |
    awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
      '$1 == a { at_a = NR } $1 == b { at_b = NR } END { exit !(at_a && at_b && at_a < at_b) }'
}
# Waits up to $3 seconds until the window $1 lies above the window $2.
wait_above() {
  for _ in $(seq $(($3 * 10))); do
    above "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}
