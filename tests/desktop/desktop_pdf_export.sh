#!/usr/bin/env bash
# Saving PDF documents from the desktop window, under the current X display (the CTest wraps it
# in xvfb-run). The window opens the document sample page (VELNO_QA_PAGE=pdf-sample.html), whose
# buttons lay out the sample document in WebKitGTK and hand it to one export command each; the
# keyboard presses them. Each copy below starts afresh:
#   1. the save dialog's test override names a folder: the four buttons save "Vistoria-000007.pdf",
#      "Orcamento-000042-R3.pdf", "OS-000012.pdf" and "VELNO-Relatorio.pdf" there, each a whole PDF;
#   2. the real GTK dialog: it opens owned by the main window with the proposed name in its
#      focused field (the copy's trace tells what the field holds once drawn); a typed
#      path is saved; Escape cancels and writes nothing; choosing an existing file asks before
#      replacing it, and declining leaves the file as it was.
#   desktop_pdf_export.sh EXECUTABLE FAILURE_SCREENSHOT
set -uo pipefail
exe="$1" picture="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/copy_support.sh"
mkdir "$work/saved" "$work/chosen"
export VELNO_QA_MESSAGE_ANSWER=cancel
export VELNO_QA_PAGE=pdf-sample.html
# The file chooser keeps its settings through dconf, which has no session bus here.
export GSETTINGS_BACKEND=memory
# Waits up to $2 seconds for the file $1.
wait_for_file() {
  for _ in $(seq $(($2 * 10))); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# A whole PDF: "%PDF-" first, "%%EOF" (and maybe a line feed) last.
is_pdf() { [ "$(head -c 5 "$1")" = "%PDF-" ] && tail -c 6 "$1" | grep -q '%%EOF'; }
# The visible windows and dialogs, by their window type (GTK's inner X windows and pop-ups,
# such as the name field's completion list, have none of these types).
visible_windows() {
  local window
  for window in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -qE '_NET_WM_WINDOW_TYPE_(NORMAL|DIALOG)' && echo "$window"
  done | sort
}
# Waits up to $1 seconds for a visible window or dialog that was not there before ($2: the
# list before); prints its id.
wait_for_new_window() {
  for _ in $(seq $(($1 * 10))); do
    local added
    added="$(comm -13 <(echo "$2") <(visible_windows))"
    if [ "$(echo "$added" | grep -c .)" -ge 1 ]; then
      echo "$added" | tail -n 1
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Waits up to $1 seconds until window $2 is no longer visible.
wait_gone() {
  for _ in $(seq $(($1 * 10))); do
    visible_windows | grep -qx "$2" || return 0
    sleep 0.1
  done
  return 1
}
start() {
  log="$work/copy-$1.log"
  shift
  env "$@" "$exe" >"$log" 2>&1 &
  copy=$!
  wait_for "velno-trace: page loaded velno://app/pdf-sample.html" 60 || fail "the sample page did not load"
  # The page's script puts the focus on its first button.
  wait_for_focus "Vistoria" 60 || fail "the sample page did not put the focus on its first button: \"$(focused)\""
  main="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)"
  [ "$(echo "$main" | grep -c .)" -eq 1 ] || fail "expected one window titled $title, found: $main"
  xdotool windowfocus --sync "$main" || fail "the window did not take the keyboard focus"
}
stop() {
  kill "$copy" && wait "$copy" 2>/dev/null
  copy=""
}

# 1. The override: one button after the other, each reached with Tab by its name.
start override VELNO_QA_SAVE_PATH="$work/saved/"
for button_and_file in Vistoria:Vistoria-000007.pdf Orçamento:Orcamento-000042-R3.pdf \
  "Ordem de serviço:OS-000012.pdf" Relatório:VELNO-Relatorio.pdf; do
  file="${button_and_file#*:}"
  press "${button_and_file%%:*}"
  wait_for_file "$work/saved/$file" 60 || fail "$file was not saved"
  is_pdf "$work/saved/$file" || fail "$file is not a whole PDF"
done
for command in export_inspection_pdf export_estimate_pdf export_service_order_pdf export_report_pdf; do
  grep -qF "velno-trace: command $command" "$log" || fail "the page did not call $command"
done
[ "$(ls -A "$work/saved" | wc -l)" -eq 4 ] || fail "unexpected files saved: $(ls -A "$work/saved")"
stop

# 2. The real dialog, on the first button ("Vistoria"), in a session whose documents folder is
# known (and not the working folder).
mkdir -p "$work/config" "$work/documentos"
echo "XDG_DOCUMENTS_DIR=\"$work/documentos\"" >"$work/config/user-dirs.dirs"
start dialog -u VELNO_QA_SAVE_PATH XDG_CONFIG_HOME="$work/config"
chosen="$work/chosen/vistoria-escolhida.pdf"
# Opens the dialog from the focused button and gives it the keyboard once it has drawn its name
# field (the copy's trace says so), which holds the proposed name and has the focus.
open_dialog() {
  local before drawn field
  before="$(visible_windows)"
  drawn="$(grep -cF "velno-trace: file chooser drawn" "$log")"
  xdotool windowfocus --sync "$main" && xdotool key Return
  dialog="$(wait_for_new_window 20 "$before")" || fail "the save dialog did not open"
  xprop -id "$dialog" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" ||
    fail "the save dialog is not owned by the main window: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
  wait_for "velno-trace: file chooser drawn" 60 $((drawn + 1)) || fail "the save dialog was not drawn"
  field="$(grep -F "velno-trace: file chooser drawn" "$log" | tail -1 | sed 's/.*focused field: //')"
  [ "$field" = "Vistoria-000007.pdf" ] || fail "the save dialog's focused field holds \"$field\", not the proposed name"
  xdotool windowfocus --sync "$dialog" || fail "the save dialog did not take the keyboard focus"
}
open_dialog
# A whole path may be typed in the name field.
xdotool key ctrl+a && xdotool type --delay 20 "$chosen" && xdotool key Return
wait_for_file "$chosen" 30 || fail "the path typed into the dialog was not saved"
is_pdf "$chosen" || fail "the file chosen in the dialog is not a whole PDF"
wait_gone 10 "$dialog" || fail "the save dialog stayed open"
sum="$(sha256sum "$chosen")"

# Accepting the proposed name saves it in the documents folder.
open_dialog
xdotool key Return
wait_for_file "$work/documentos/Vistoria-000007.pdf" 30 || fail "the dialog did not open in the documents folder: $(ls -A "$work/documentos")"
wait_gone 10 "$dialog" || fail "the save dialog stayed open"

open_dialog
xdotool key Escape
wait_gone 10 "$dialog" || fail "Escape did not close the save dialog"
wait_for "velno-trace: command export_inspection_pdf" 5 2 || fail "the second export was not called"

# Choosing the existing file asks first; declining keeps it and the dialog.
open_dialog
before="$(visible_windows)"
xdotool key ctrl+a && xdotool type --delay 20 "$chosen" && xdotool key Return
question="$(wait_for_new_window 10 "$before")" || fail "choosing an existing file did not ask before replacing it"
xdotool windowfocus --sync "$question" && xdotool key Escape
wait_gone 10 "$question" || fail "the replace question stayed open"
xdotool windowfocus --sync "$dialog" && xdotool key Escape
wait_gone 10 "$dialog" || fail "the save dialog stayed open after declining the replace"
# The fourth export answered, cancelled: nothing writes the file after it.
wait_for "velno-trace: answered export_inspection_pdf" 60 4 || fail "the declined export was not answered"
[ "$(sha256sum "$chosen")" = "$sum" ] || fail "declining the replace changed the file"
[ "$(ls -A "$work/chosen")" = "vistoria-escolhida.pdf" ] || fail "a temporary or other file was left: $(ls -A "$work/chosen")"
kill -0 "$copy" 2>/dev/null || fail "the program ended"
stop
echo "desktop PDF export test passed"
