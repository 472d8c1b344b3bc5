#!/usr/bin/env bash
# emberbox against trash-cli (trash-put, trash-list, trash-restore) and gio trash, in one run on one
# disk: sending 10,000 small files in one call, listing 10,000 and 50,000 items, restoring one item
# from 10,000 and from 50,000, and sending one more file into bins of 1,000, 10,000 and 50,000 items
# (emberbox's wall and CPU time, and their ratios 50,000 / 1,000, whose target is 1.5 at most).
# Every figure is the median of RUNS runs (default 3); each restore and each one more send takes an
# item of its own. Prints each time, the ratios (peer / emberbox: above 1 means emberbox is faster)
# and each target met or missed, every ratio from the figures of this one run: trash-put / emberbox
# >= 8 for the send, trash-list / emberbox >= 8 for both lists, trash-restore / emberbox >= 5 for the
# restore from 10,000 and >= 20 from 50,000. gio's figures are for information, with no target.
#
#   bench/trash_bench.sh [BUILD_DIR]      (RUNS=N; BENCH_DIR=folder on the disk to measure, default .;
#                                          ONE_MORE_ONLY=1: only emberbox's one more send, no peers)
#
# The peers come from Debian's packages trash-cli, libglib2.0-bin, gvfs and dbus, installed when
# missing. gio lists and restores trash:// through gvfs's trash daemon, reached over a D-Bus session bus:
# each gio home gets a session bus of its own (without one, gio fails at once: "Operation not
# supported", which is no figure to compare with).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
emberbox=$build/cli/emberbox
runs=${RUNS:-3}
one_more_only=${ONE_MORE_ONLY:-0}
if ! command -v trash-put >/dev/null || ! command -v gio >/dev/null || ! command -v dbus-daemon >/dev/null ||
  [ ! -x /usr/libexec/gvfsd-trash ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing trash-cli, libglib2.0-bin, gvfs and dbus" >&2
  $sudo apt-get update -qq >&2
  $sudo apt-get install -y -qq --no-install-recommends trash-cli libglib2.0-bin gvfs dbus >&2
fi
for tool in "$emberbox" trash-put trash-list trash-restore gio dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
work=$(mktemp -d "${BENCH_DIR:-$PWD}/trash-bench-XXXXXX")
bus_pid=""
# descendants PID: the processes PID started, and theirs, deepest first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
# stop_bus: ends gio's session bus and what it started (gvfs's daemons), by their ids: the gvfs
# daemons of other sessions on the machine are left alone.
stop_bus() {
  [ -n "$bus_pid" ] || return 0
  local pid
  for pid in $(descendants "$bus_pid") "$bus_pid"; do kill "$pid" 2>/dev/null || true; done
  bus_pid=""
  return 0
}
trap 'stop_bus; rm -rf "$work"' EXIT

# enter NAME: works in the home NAME.
enter() {
  export HOME=$work/$1/home XDG_DATA_HOME=$work/$1/home/.local/share EMBERBOX_HOME=$work/$1/machine
  export EMBERBOX_DRIVES="C: $HOME fixed"
}
# fresh NAME: a home of its own for one tool (gio, trash, or ember with the size of its bin), with its
# files folder; gio gets a session bus with that home, whose trash daemon it starts.
fresh() {
  rm -rf "$work/$1"
  mkdir -p "$work/$1/home/files"
  enter "$1"
  stop_bus
  if [ "$1" = gio ]; then
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
    export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
    bus_pid=${bus##*$'\n'}
  fi
}
# files N: N small files in $HOME/files (f1.txt ...).
files() { (cd "$HOME/files" && for i in $(seq 1 "$1"); do printf x >"f$i.txt"; done); }
# timed COMMAND...: the wall time of one run, in seconds. A run that fails is no figure: it is told on
# stderr and the benchmark ends without printing its table.
timed() {
  local start end status=0
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/stderr" </dev/null || status=$?
  end=$(date +%s%N)
  if [ "$status" -ne 0 ]; then
    echo "$* failed with status $status: $(head -c 300 "$work/stderr")" >&2
    touch "$work/failed"
  fi
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}
# median TIMES...: the middle one.
median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
# repeat FUNCTION: the median of $runs calls of FUNCTION RUN (RUN = 1, 2, ...), each timed; the first
# call's time is kept in $work/first.FUNCTION.
repeat() {
  local times=() r
  for r in $(seq 1 "$runs"); do times+=("$(timed "$1" "$r")"); done
  echo "${times[0]}" >"$work/first.$1"
  median "${times[@]}"
}
# cpu_time FUNCTION RUN: the CPU time (user + system) of one call of FUNCTION RUN, in seconds.
cpu_time() {
  local spent
  spent=$( { TIMEFORMAT='%3U %3S'; time "$1" "$2" >/dev/null 2>&1 </dev/null; } 2>&1 )
  awk -v u="${spent% *}" -v s="${spent#* }" 'BEGIN { printf "%.4f", u + s }'
}
send_all() { (cd "$HOME/files" && find . -name '*.txt' -print0 | xargs -0 "$@"); }
one_file() { printf y >"$HOME/one$1.txt"; }

ember_send() { send_all "$emberbox" send; }
trash_send() { send_all trash-put; }
gio_send() { send_all gio trash; }
ember_list() { "$emberbox" list; }
trash_list() { trash-list; }
gio_list() { gio list trash://; }
ember_restore() { "$emberbox" restore "f$((10 + $1)).txt"; }
trash_restore() { echo 0 | trash-restore "$HOME/files/f$((10 + $1)).txt"; }
gio_restore() { gio trash --restore "trash:///f$((10 + $1)).txt"; }
ember_one() { "$emberbox" send "$HOME/one$1.txt"; }
ember_cpu() { "$emberbox" send "$HOME/cpu$1.txt"; }
trash_one() { trash-put "$HOME/one$1.txt"; }

declare -A t
tools="ember trash gio"
[ "$one_more_only" = 1 ] && tools=ember
# The send of 10,000 files, each run into an empty bin of its own.
for tool in $tools; do
  [ "$one_more_only" = 1 ] && break
  times=()
  for r in $(seq 1 "$runs"); do
    fresh "$tool"; files 10000; sync
    times+=("$(timed "${tool}_send")")
  done
  t[${tool}_send]=$(median "${times[@]}")
done

for n in 1000 10000 50000; do
  for tool in $tools; do
    [ "$n" -eq 1000 ] && [ "$tool" != ember ] && continue
    home=$tool
    # emberbox's bins of each size stay for the one more send, timed below.
    [ "$tool" = ember ] && home=ember$n
    fresh "$home"; files "$n"
    "${tool}_send" >/dev/null 2>&1
    for r in $(seq 1 "$runs"); do one_file "$r"; done
    # A bin that has settled: the writeback of the files just made and sent is not timed with the tools.
    sync
    if [ "$tool" = trash ]; then t[trash_one_$n]=$(repeat trash_one); fi
    [ "$n" -eq 1000 ] || [ "$one_more_only" = 1 ] && continue
    t[${tool}_list_$n]=$(repeat "${tool}_list")
    t[${tool}_restore_$n]=$(repeat "${tool}_restore")
    t[${tool}_restore_first_$n]=$(cat "$work/first.${tool}_restore")
    # Each restore took its own item back out of the bin.
    [ -f "$HOME/files/f11.txt" ] || { echo "$tool did not restore f11.txt" >&2; exit 1; }
  done
done

# One more send into emberbox's bins of 1,000, 10,000 and 50,000 items: the sizes taken in turn, run
# by run, so that the machine's load, which drifts over the benchmark, weighs alike on each. Its CPU
# time as well, which the load hardly moves.
stop_bus
declare -A one_wall one_cpu
for n in 1000 10000 50000; do
  enter "ember$n"
  for r in $(seq 1 "$runs"); do printf y >"$HOME/cpu$r.txt"; done
done
sync
for r in $(seq 1 "$runs"); do
  for n in 1000 10000 50000; do
    enter "ember$n"
    one_wall[$n]+=" $(timed ember_one "$r")"
    one_cpu[$n]+=" $(cpu_time ember_cpu "$r")"
  done
done
for n in 1000 10000 50000; do
  # shellcheck disable=SC2086 # the times are words
  t[ember_one_$n]=$(median ${one_wall[$n]})
  # shellcheck disable=SC2086
  t[ember_cpu_$n]=$(median ${one_cpu[$n]})
done

[ ! -e "$work/failed" ] || { echo "some runs failed: no figures" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict WHAT RATIO OP LIMIT: "met" or "MISSED" for RATIO OP LIMIT (OP: ge or lt).
verdict() {
  awk -v r="$2" -v l="$4" -v op="$3" -v what="$1" \
    'BEGIN { ok = (op == "ge") ? r >= l : (op == "le") ? r <= l : r < l; printf "  %-58s %6.1fx  %s\n", what, r, ok ? "met" : "MISSED" }'
}

one_more_wall=$(ratio "${t[ember_one_50000]}" "${t[ember_one_1000]}")
one_more_cpu=$(ratio "${t[ember_cpu_50000]}" "${t[ember_cpu_1000]}")
if [ "$one_more_only" = 1 ]; then
  echo "Seconds, medians of $runs runs."
  printf 'one more send into 1,000 / 10,000 / 50,000 items: %.4f / %.4f / %.4f wall, %.4f / %.4f / %.4f CPU\n' \
    "${t[ember_one_1000]}" "${t[ember_one_10000]}" "${t[ember_one_50000]}" \
    "${t[ember_cpu_1000]}" "${t[ember_cpu_10000]}" "${t[ember_cpu_50000]}"
  echo "Targets:"
  verdict "one more send, wall time: 50,000 items / 1,000 items <= 1.5" "$one_more_wall" le 1.5
  verdict "one more send, CPU time: 50,000 items / 1,000 items <= 1.5" "$one_more_cpu" le 1.5
  exit 0
fi
echo "Seconds, medians of $runs runs; in brackets how many times slower the peer is than emberbox."
printf 'send 10,000 in one call  emberbox %6.3f   trash-put %6.3f [%sx]   gio trash %6.3f [%sx]\n' \
  "${t[ember_send]}" "${t[trash_send]}" "$(ratio "${t[trash_send]}" "${t[ember_send]}")" \
  "${t[gio_send]}" "$(ratio "${t[gio_send]}" "${t[ember_send]}")"
for n in 10000 50000; do
  printf 'list %-6s               emberbox %6.3f   trash-list %6.3f [%sx]   gio list %6.3f [%sx]\n' "$n" \
    "${t[ember_list_$n]}" "${t[trash_list_$n]}" "$(ratio "${t[trash_list_$n]}" "${t[ember_list_$n]}")" \
    "${t[gio_list_$n]}" "$(ratio "${t[gio_list_$n]}" "${t[ember_list_$n]}")"
  printf 'restore one of %-6s     emberbox %6.3f   trash-restore %6.3f [%sx]   gio --restore %6.3f [%sx]\n' "$n" \
    "${t[ember_restore_$n]}" "${t[trash_restore_$n]}" "$(ratio "${t[trash_restore_$n]}" "${t[ember_restore_$n]}")" \
    "${t[gio_restore_$n]}" "$(ratio "${t[gio_restore_$n]}" "${t[ember_restore_$n]}")"
  # gio's trash daemon keeps the listing in memory: the first restore after it listed the trash is
  # quick, the ones after it wait for the daemon to read the trash again.
  printf '  the first restore        emberbox %6.3f   trash-restore %6.3f   gio --restore %6.3f [%sx]\n' \
    "${t[ember_restore_first_$n]}" "${t[trash_restore_first_$n]}" "${t[gio_restore_first_$n]}" \
    "$(ratio "${t[gio_restore_first_$n]}" "${t[ember_restore_first_$n]}")"
done
printf 'one more send into 1,000 / 10,000 / 50,000 items: emberbox %.3f / %.3f / %.3f   trash-put - / %.3f / %.3f\n' \
  "${t[ember_one_1000]}" "${t[ember_one_10000]}" "${t[ember_one_50000]}" "${t[trash_one_10000]}" "${t[trash_one_50000]}"
printf '  its CPU time (user + system): %.4f / %.4f / %.4f\n' "${t[ember_cpu_1000]}" "${t[ember_cpu_10000]}" "${t[ember_cpu_50000]}"

echo "Targets (gio's figures are for information only):"
verdict "send 10,000: trash-put / emberbox >= 8" "$(ratio "${t[trash_send]}" "${t[ember_send]}")" ge 8
for n in 10000 50000; do
  verdict "list $n: trash-list / emberbox >= 8" "$(ratio "${t[trash_list_$n]}" "${t[ember_list_$n]}")" ge 8
done
verdict "restore one of 10000: trash-restore / emberbox >= 5" \
  "$(ratio "${t[trash_restore_10000]}" "${t[ember_restore_10000]}")" ge 5
verdict "restore one of 50000: trash-restore / emberbox >= 20" \
  "$(ratio "${t[trash_restore_50000]}" "${t[ember_restore_50000]}")" ge 20
verdict "one more send, wall time: 50,000 items / 1,000 items <= 1.5" "$one_more_wall" le 1.5
verdict "one more send, CPU time: 50,000 items / 1,000 items <= 1.5" "$one_more_cpu" le 1.5
