# Sourced by the end-to-end tests under a real X server: skip, a work folder removed at the end with
# every process started into `pids`, and start_xvfb, which starts Xvfb on a free display and points the
# explorer's Qt at it. A test that cannot have its server skips (status 77), saying why.
#   . x11_session.sh; start_xvfb WIDTHxHEIGHT
skip() { echo "SKIPPED: $*"; exit 77; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/setup.sh installs xvfb)"
command -v xdotool >/dev/null || skip "xdotool is not installed (scripts/setup.sh installs it)"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb SIZE: a free display number; Xvfb says when it is ready by writing the number it took.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || skip "Xvfb could not be started: $(tail -3 "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  # Under the sanitizers, Qt's X11 plugin hands libxkbcommon a length-bounded name that is not
  # NUL-terminated; strndup reads no further than the bound, but strict string checks want the NUL.
  # The check is relaxed for the X11 programs of these tests only: it is about the system's libraries.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
}
