#!/usr/bin/env bash
# End to end under a real X server with a notification area: without one, emberbox-explorer --tray
# says so and exits 1; with trayer's panel running, the bin's icon is embedded in it, a right click
# opens its menu, and its first entry, Open, opens the bin's window. After a send from another process
# the icon is still there and a second --tray leaves it at one.
# Skips (status 77) when no X server or no headless notification area can be started here, saying why.
#   tray_x11_test.sh EXPLORER EMBERBOX
set -uo pipefail
explorer=$1 emberbox=$2
. "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
command -v xwininfo >/dev/null || skip "xwininfo is not installed (package x11-utils)"
command -v trayer >/dev/null || skip "no headless notification area: trayer is not installed (scripts/setup.sh installs it)"
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }

start_xvfb 800x600
unset DBUS_SESSION_BUS_ADDRESS
export EMBERBOX_HOME=$work/home EMBERBOX_DRIVES="C: $work/c fixed" HOME=$work/user XDG_CONFIG_HOME=$work/config
mkdir -p "$work/c" "$HOME"
"$emberbox" register >/dev/null || { echo "FAIL: emberbox register"; exit 1; }

"$explorer" --tray >"$work/none.log" 2>&1
status=$?
[ "$status" = 1 ] && grep -q "no notification area" "$work/none.log" && ok "no notification area: said, exit 1" ||
  fail "without a notification area: status $status, $(cat "$work/none.log")"

trayer --edge top --align right --widthtype request --height 32 --SetDockType true >"$work/trayer.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break; sleep 0.1; done
xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' || skip "trayer's panel did not start: $(cat "$work/trayer.log")"

"$explorer" --tray >"$work/tray.log" 2>&1 &
pids+=($!)
# The icon: a window of the explorer inside the panel.
embedded() { xwininfo -root -tree | sed -n '/("panel" "trayer")/,$p' | grep -m1 '("emberbox-explorer"'; }
for _ in $(seq 200); do [ -n "$(embedded)" ] && break; sleep 0.1; done
icon=$(embedded)
[ -n "$icon" ] && ok "the bin's icon is in the notification area" || { fail "no icon in the panel: $(cat "$work/tray.log")"; exit 1; }
# Its place on the screen: the absolute position xwininfo prints as "+X+Y" last, and its size.
read -r w h x y <<<"$(sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/' <<<"$icon")"

echo sent >"$work/c/sent.txt"
"$emberbox" send --yes "$work/c/sent.txt" >/dev/null 2>&1 || fail "send"
"$explorer" --tray >"$work/second.log" 2>&1
[ "$?" = 0 ] && grep -q "already" "$work/second.log" && [ -n "$(embedded)" ] && ok "a second --tray leaves the one icon" ||
  fail "second tray: $(cat "$work/second.log")"

xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
menu=""
for _ in $(seq 50); do
  menu=$(xwininfo -root -tree | grep '("emberbox-explorer"' | grep -v -e '22x30' | grep -v '"Emberbox"' | head -1)
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] && ok "a right click opens its menu" || fail "no menu"
xdotool key Down Return
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Emberbox$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] && ok "Open opens the bin's window" || fail "no bin window: $(cat "$work/tray.log")"

[ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" -eq 0 ]
