#!/usr/bin/env bash
# The system calls each item costs the command line, counted by 'strace -c -f' (the process and every
# child it starts, from its execve to its exit), on a throw-away machine of its own:
#   send     'emberbox send' of 1,000 small files in one call            budget 15 per file
#   list     'emberbox list' of a bin of 1,000 items                     budget 3 per item
#   restore  'emberbox restore' of one item of a bin of 1,000             a count, no budget
#   empty    'emberbox empty --passes 1 --yes --no-progress' of 1,000 files of 4 KiB
#                                                                         budget 20 per file
# Per item = the command's total calls / its items (the restore's total is printed as it is). The
# empty's count leaves out the calls that write the pass data and flush it: every write, writev,
# pwrite64, pwritev, pwritev2, fdatasync and fsync of the run (the few writes of its records and
# messages among them) are printed on a line of their own and weigh against no budget.
#
#   bench/syscall_budget.sh [BUILD_DIR]      (default build; BENCH_DIR=folder for the machine, default
#                                             $TMPDIR or /tmp; SEND_BUDGET, LIST_BUDGET, EMPTY_BUDGET
#                                             change a budget, for experiments only)
#
# Prints a table (work, calls per item, budget, OK or OVER) and each work's five most frequent calls.
# Exits 1 when a count is over its budget or a command fails, 77 (skipped) without a working strace.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
emberbox=$build/cli/emberbox
items=1000
send_budget=${SEND_BUDGET:-15}
list_budget=${LIST_BUDGET:-3}
empty_budget=${EMPTY_BUDGET:-20}
[ -x "$emberbox" ] || { echo "no $emberbox: build first (scripts/build.sh)" >&2; exit 2; }
if ! command -v strace >/dev/null; then
  echo "strace is missing: skipped (scripts/setup.sh installs it)" >&2
  exit 77
fi
strace -f -c -o /dev/null -- true 2>/dev/null || { echo "strace cannot trace here: skipped" >&2; exit 77; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/syscall-budget-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share EMBERBOX_HOME=$work/machine
export EMBERBOX_DRIVES="C: $HOME fixed"
# The machine's own mounts stay out: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=$work/no-mounts
# The calls of the program as people run it, without the test suite's leak check at its end.
unset EMBERBOX_LEAK_CHECK
mkdir -p "$HOME/files"

# traced NAME COMMAND...: runs the command under strace, its output to /dev/null; the summary goes to
# $work/NAME.strace as lines "CALLS NAME", most frequent first. A command that fails is no figure.
traced() {
  local name=$1 status=0
  shift
  strace -f -c -o "$work/$name.raw" -- "$@" >/dev/null 2>"$work/stderr" </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$* failed with status $status: $(head -c 300 "$work/stderr")" >&2
    exit 1
  fi
  # The rows: % time, seconds, usecs/call, calls, [errors,] name; the header, rules and total go.
  awk '$NF != "total" && $NF != "syscall" && $4 ~ /^[0-9]+$/ { print $4, $NF }' "$work/$name.raw" |
    sort -k1,1nr -k2,2 >"$work/$name.strace"
}
# calls NAME [EXCLUDED_RE]: the total of NAME's calls, those whose name matches EXCLUDED_RE left out.
calls() { awk -v x="${2:-^$}" '$2 !~ x { n += $1 } END { print n + 0 }' "$work/$1.strace"; }
# pass_calls NAME: NAME's calls that match the pass writes, as "write 1000, fdatasync 1000".
pass_writes='^(write|writev|pwrite64|pwritev|pwritev2|fdatasync|fsync)$'
pass_calls() {
  awk -v x="$pass_writes" '$2 ~ x { printf "%s%s %d", sep, $2, $1; sep = ", " }' "$work/$1.strace"
}
# top NAME [EXCLUDED_RE]: NAME's five most frequent calls, on one line.
top() {
  awk -v x="${2:-^$}" '$2 !~ x && shown < 5 { printf "%s%s %d", sep, $2, $1; sep = ", "; shown++ }' \
    "$work/$1.strace"
}

# 1,000 files of 4 KiB: sent in one call, listed, one restored and sent again, then the bin emptied.
(cd "$HOME/files" && for i in $(seq 1 $items); do head -c 4096 /dev/zero >"f$i.txt"; done)
names=()
for i in $(seq 1 $items); do names+=("f$i.txt"); done
# The bin folder exists already, as on every machine that has sent before.
"$emberbox" list >/dev/null 2>&1
cd "$HOME/files"
traced send "$emberbox" send "${names[@]}"
[ -z "$(ls -A "$HOME/files")" ] || { echo "the send left files behind" >&2; exit 1; }
traced list "$emberbox" list
middle=f$((items / 2)).txt
traced restore "$emberbox" restore "$middle"
[ -f "$HOME/files/$middle" ] || { echo "the restore did not bring $middle back" >&2; exit 1; }
"$emberbox" send "$middle" >/dev/null
traced empty "$emberbox" empty --passes 1 --yes --no-progress
[ -z "$("$emberbox" list 2>/dev/null)" ] || { echo "the empty left items in the bin" >&2; exit 1; }

over=0
# row WORK CALLS ITEMS BUDGET: the work's line of the table; BUDGET "-" for a count without one.
row() {
  local verdict=-
  local per
  per=$(awk -v c="$2" -v n="$3" 'BEGIN { printf "%.1f", c / n }')
  if [ "$4" != - ]; then
    if awk -v p="$per" -v b="$4" 'BEGIN { exit !(p <= b) }'; then verdict=OK; else verdict=OVER; over=1; fi
  fi
  printf '  %-8s %10s %8s   %s\n' "$1" "$per" "$4" "$verdict"
}
echo "System calls per item (strace -c -f), $items items:"
printf '  %-8s %10s %8s   %s\n' work "per item" budget verdict
row send "$(calls send)" $items "$send_budget"
row list "$(calls list)" $items "$list_budget"
row restore "$(calls restore)" 1 -
row empty "$(calls empty "$pass_writes")" $items "$empty_budget"
echo "  empty's pass writes and flushes, not counted: $(pass_calls empty)"
echo "The most frequent calls:"
echo "  send     $(top send)"
echo "  list     $(top list)"
echo "  restore  $(top restore)"
echo "  empty    $(top empty "$pass_writes")"
exit "$over"
