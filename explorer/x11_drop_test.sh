#!/usr/bin/env bash
# End to end under a real X server: the explorer runs on Xvfb, a drag source of the test's own (another
# process, another toolkit window) drags a file as text/uri-list, and xdotool moves the mouse from it to
# the bin icon and lets go. The bin's drop target asks the send question, answered with Enter (its
# default, Yes). The question must show, the file must end up in the bin, and the bin icon show full.
# Then a second file is dragged onto a folder on the desktop, which takes it by moving it in; and, when
# BIN_DRAG_SOURCE is given, a binned file is dragged out of the bin onto that folder as the bin's view
# drags it: it must arrive under the name it had before it was sent, and leave the bin. Last, a double
# click opens the bin's browser window and one of that folder, set side by side, and the remaining item
# is dragged out of the bin's own view into the folder's window, with the same checks.
# Skips (status 77) when no X server can be started here, saying why.
#   x11_drop_test.sh EXPLORER DRAG_SOURCE EMBERBOX [BIN_DRAG_SOURCE]
set -uo pipefail
explorer=$1 source=$2 emberbox=$3 bin_source=${4:-}
. "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_xvfb 1024x768

export EMBERBOX_HOME=$work/home
mkdir -p "$work/c" "$work/home/Desktop/Inbox"
# The desktop's folder lies on a drive of its own (not fixed, so it has no bin), so its folders take drops.
export EMBERBOX_DRIVES="C: $work/c fixed;D: $work/home/Desktop removable"
"$emberbox" register >/dev/null || { echo "FAIL: emberbox register"; exit 1; }
echo "draft" >"$work/c/draft.txt"
echo "note" >"$work/c/note.txt"

"$explorer" >"$work/explorer.log" 2>&1 &
pids+=($!)
desktop=""
for _ in $(seq 600); do
  desktop=$(xdotool search --name '^Program Manager$' 2>/dev/null | head -1)
  [ -n "$desktop" ] && break
  sleep 0.1
done
[ -n "$desktop" ] || { echo "FAIL: the desktop window did not show"; cat "$work/explorer.log"; exit 1; }
xdotool windowmove --sync "$desktop" 0 0 2>/dev/null || true
sleep 0.5

"$source" 600 400 "$work/c/draft.txt" >"$work/source.log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do
  xdotool search --name '^Drag source$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5

# The bin is the second icon of the first column: My Computer leads.
eval "$(xdotool getwindowgeometry --shell "$desktop")"
bin_x=$((X + 40)) bin_y=$((Y + 135))
xdotool mousemove --sync 700 460 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --sync $((700 + (bin_x - 700) * step / 10)) $((460 + (bin_y - 460) * step / 10))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
question=""
for _ in $(seq 600); do
  question=$(xdotool search --name '^Send to Emberbox\?$' 2>/dev/null | head -1)
  [ -n "$question" ] && break
  sleep 0.1
done
failures=0
if [ -n "$question" ]; then
  sleep 0.3
  xdotool windowfocus --sync "$question" 2>/dev/null
  xdotool key Return
  for _ in $(seq 300); do [ ! -e "$work/c/draft.txt" ] && break; sleep 0.1; done
else
  echo "FAIL: the send question did not show"
  failures=1
fi
status=$("$emberbox" status --json)
[ ! -e "$work/c/draft.txt" ] || { echo "FAIL: the dropped file was not sent"; failures=1; }
grep -q '"items":1' <<<"$status" || { echo "FAIL: the bin does not list the file: $status"; failures=1; }
grep -q ',-102"' <<<"$status" || { echo "FAIL: the icon is not the full bin's: $status"; failures=1; }

# The folder "Inbox" is the third icon of the first column, below the bin.
if [ "$failures" -eq 0 ]; then
  "$source" 600 400 "$work/c/note.txt" >"$work/source2.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do
    xdotool search --name '^Drag source$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.5
  inbox_x=$bin_x inbox_y=$((bin_y + 92))
  xdotool mousemove --sync 700 460 mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((700 + (inbox_x - 700) * step / 10)) $((460 + (inbox_y - 460) * step / 10))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 300); do [ -e "$work/home/Desktop/Inbox/note.txt" ] && break; sleep 0.1; done
  [ -e "$work/home/Desktop/Inbox/note.txt" ] || { echo "FAIL: the file dropped on the desktop's folder is not in it"; failures=1; }
  [ ! -e "$work/c/note.txt" ] || { echo "FAIL: the file dropped on the desktop's folder was not moved"; failures=1; }
  cat "$work/source2.log" >>"$work/source.log"
fi

# Drags the mouse from the drag source's window at 600,400 onto the desktop's folder and lets go.
drag_onto_inbox() {
  xdotool mousemove --sync 700 460 mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((700 + (inbox_x - 700) * step / 10)) $((460 + (inbox_y - 460) * step / 10))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
}

if [ "$failures" -eq 0 ] && [ -n "$bin_source" ]; then
  echo "quarterly" >"$work/c/report.doc"
  "$emberbox" send "$work/c/report.doc" </dev/null >/dev/null || { echo "FAIL: emberbox send"; failures=1; }
  "$bin_source" 600 400 report.doc >"$work/bin_source.log" 2>&1 &
  bin_pid=$!
  pids+=($bin_pid)
  for _ in $(seq 600); do
    xdotool search --name '^Bin drag source$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.5
  drag_onto_inbox
  for _ in $(seq 300); do [ -e "$work/home/Desktop/Inbox/report.doc" ] && break; sleep 0.1; done
  # The bin's tidy step runs a second after the drop; the source ends with it.
  for _ in $(seq 300); do kill -0 "$bin_pid" 2>/dev/null || break; sleep 0.1; done
  status=$("$emberbox" status --json)
  [ "$(cat "$work/home/Desktop/Inbox/report.doc" 2>/dev/null)" = "quarterly" ] ||
    { echo "FAIL: the item dragged out of the bin is not in the folder under its old name"; failures=1; }
  [ -z "$(ls "$work/c/EMBERIZE" | grep -iv '^\(info\.shr\|desktop\.ini\|names\.shr\|c1\.txt\)$')" ] ||
    { echo "FAIL: the bin folder keeps more than it should: $(ls "$work/c/EMBERIZE")"; failures=1; }
  grep -q '"items":1' <<<"$status" || { echo "FAIL: the bin does not list just the first file: $status"; failures=1; }
  cat "$work/bin_source.log" >>"$work/source.log"
fi
# The real thing: the bin's browser window and the folder's side by side, and the item dragged out of
# the bin's view (details style, its first row just under the header: 86 pixels below the window's top)
# into the folder's list. The bin holds just the first file now, stored as C1.txt: it must arrive as
# draft.txt, and leave the bin once the view's tidy timer has run.
# Waits for a visible window whose title is $1 (a regular expression) and prints its id.
visible_window() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
if [ "$failures" -eq 0 ]; then
  xdotool mousemove --sync "$bin_x" "$bin_y" click --repeat 2 --delay 100 1
  bin_window=$(visible_window "Emberbox")
  [ -n "$bin_window" ] || { echo "FAIL: a double click on the bin icon opened no window called Emberbox"; failures=1; }
fi
if [ "$failures" -eq 0 ]; then
  # The bin's window opens over the desktop's icons: out of their way while the folder is opened.
  xdotool windowmove --sync "$bin_window" 512 300 2>/dev/null
  xdotool mousemove --sync "$inbox_x" "$inbox_y" click --repeat 2 --delay 100 1
  inbox_window=$(visible_window 'D:\\Inbox')
  [ -n "$inbox_window" ] || { echo "FAIL: a double click on the desktop's folder opened no window of it"; failures=1; }
fi
if [ "$failures" -eq 0 ]; then
  xdotool windowsize --sync "$bin_window" 500 400 windowmove --sync "$bin_window" 0 0 2>/dev/null
  xdotool windowsize --sync "$inbox_window" 500 400 windowmove --sync "$inbox_window" 512 0 2>/dev/null
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$bin_window")"
  row_x=$((X + 40)) row_y=$((Y + 86))
  eval "$(xdotool getwindowgeometry --shell "$inbox_window")"
  into_x=$((X + 250)) into_y=$((Y + 250))
  xdotool mousemove --sync "$row_x" "$row_y" mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((row_x + (into_x - row_x) * step / 10)) $((row_y + (into_y - row_y) * step / 10))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 300); do [ -e "$work/home/Desktop/Inbox/draft.txt" ] && break; sleep 0.1; done
  # The view's tidy timer takes the item out of the bin about a second after the drop.
  for _ in $(seq 100); do grep -q '"items":0' <<<"$("$emberbox" status --json)" && break; sleep 0.1; done
  status=$("$emberbox" status --json)
  [ "$(cat "$work/home/Desktop/Inbox/draft.txt" 2>/dev/null)" = "draft" ] ||
    { echo "FAIL: the item dragged out of the bin's view is not in the folder under its old name: $(ls "$work/home/Desktop/Inbox")"; failures=1; }
  [ ! -e "$work/home/Desktop/Inbox/C1.txt" ] || { echo "FAIL: the folder got the item under its stored name"; failures=1; }
  ! ls "$work/c/EMBERIZE" | grep -qi '^c1\.txt$' || { echo "FAIL: the bin folder keeps the stored file: $(ls "$work/c/EMBERIZE")"; failures=1; }
  grep -q '"items":0' <<<"$status" || { echo "FAIL: the bin still lists the item dragged out of its view: $status"; failures=1; }
  ! "$emberbox" list 2>&1 | grep -q draft.txt || { echo "FAIL: emberbox list still shows the item: $("$emberbox" list)"; failures=1; }
fi
if [ "$failures" -ne 0 ]; then
  [ -n "${EXPLORER_DEBUG:-}" ] && gdb -p "${pids[1]}" -batch -ex "thread apply all bt 12" 2>&1 | grep -E "^#|^Thread" | head -60
  echo "--- explorer"; cat "$work/explorer.log"; echo "--- drag source"; cat "$work/source.log"
  exit 1
fi
echo "PASS: a file dragged from another program onto the bin icon was sent to the bin, and one dragged onto"
echo "a folder on the desktop was moved into it${bin_source:+; an item dragged out of the bin arrived there under its old name};"
echo "an item dragged out of the bin's view into the folder's browser window arrived under its old name and left the bin"
