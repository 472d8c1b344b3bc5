#!/usr/bin/env bash
# The overwrite engine against the disk's limit and GNU shred, in one run on one disk, with the page
# cache dropped before every timed run (as root; otherwise the file's own cached pages are dropped).
#
#   bench/overwrite_bench.sh [BUILD_DIR] [MiB]      (defaults: build, 512)
#
# Prints each figure and its ratio to its peer: one and three passes over one file against
# 'dd conv=notrunc,fdatasync' (one pass at the disk's speed) and 'shred -n 0 -z -x' / 'shred -n 3 -x',
# the peak memory of a pass over a file of MiB and of MiB/8 (it must not grow with the file), and
# 10,000 files of 4 KiB in 100 folders shredded by the shred run against 'shred -n 1' and 'rm -r'
# (target: 1.0x the peer at most). The --verify rows read the last pass back from the device and are
# compared with the plain runs. The whole command line as well: the tree sent with 'emberbox send'
# (not timed), then 'emberbox empty --passes 1 --yes --no-progress' timed against the same peer
# (target: 1.05x at most), on a machine of its own whose drive C: is a home in the bench's folder.
set -euo pipefail
build=${1:-build}
mib=${2:-512}
tool=$(cd "$build" && pwd)/bench/overwrite_tool
emberbox=$(cd "$build" && pwd)/cli/emberbox
for program in "$tool" "$emberbox"; do
  [ -x "$program" ] || { echo "no $program: build first (./test.sh or scripts/build.sh)" >&2; exit 2; }
done
work=$(mktemp -d "${BENCH_DIR:-$PWD}/overwrite-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/big.bin

# drop_cache FOLDER: drops the page cache, or where that is not permitted (not root) the cached pages
# of the files in FOLDER.
cache_note="page cache dropped before each run"
if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
  cache_note="not permitted to drop the page cache (not root): each file's own cached pages are dropped"
fi
drop_cache() {
  sync
  if ! { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    [ -e "$1" ] && find "$1" -type f -exec dd if={} iflag=nocache count=0 status=none \;
  fi
}

# seconds COMMAND...: runs the command once, prints its wall time in seconds. A command that fails is
# no figure: the bench ends.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null || { echo "$* failed" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
third() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 3 }'; }

dd if=/dev/urandom of="$file" bs=1M count="$mib" status=none
echo "One file of $mib MiB on $(df --output=source "$work" | tail -1); $cache_note."
declare -A t
for run in dd emberbox1 verify1 shred1 emberbox3 shred3; do
  drop_cache "$work"
  case $run in
    dd) t[$run]=$(seconds dd if=/dev/zero of="$file" bs=1M count="$mib" conv=notrunc,fdatasync status=none) ;;
    emberbox1) t[$run]=$(seconds "$tool" pass "$file" 1) ;;
    verify1) t[$run]=$(seconds "$tool" pass "$file" 1 --verify) ;;
    shred1) t[$run]=$(seconds shred -n 0 -z -x "$file") ;;
    emberbox3) t[$run]=$(seconds "$tool" pass "$file" 3) ;;
    shred3) t[$run]=$(seconds shred -n 3 -x "$file") ;;
  esac
done
printf '  dd, one pass (the disk'"'"'s limit)  %6.2f s\n' "${t[dd]}"
printf '  emberbox, 1 pass                  %6.2f s   %sx dd   %sx shred -n 0 -z (%.2f s)\n' \
  "${t[emberbox1]}" "$(ratio "${t[emberbox1]}" "${t[dd]}")" "$(ratio "${t[emberbox1]}" "${t[shred1]}")" "${t[shred1]}"
printf '  emberbox, 1 pass --verify         %6.2f s   %sx the plain pass\n' \
  "${t[verify1]}" "$(ratio "${t[verify1]}" "${t[emberbox1]}")"
printf '  emberbox, 3 passes                %6.2f s   %sx dd per pass   %sx shred -n 3 (%.2f s)\n' \
  "${t[emberbox3]}" "$(ratio "$(third "${t[emberbox3]}")" "${t[dd]}")" \
  "$(ratio "${t[emberbox3]}" "${t[shred3]}")" "${t[shred3]}"

small=$work/small.bin
dd if=/dev/zero of="$small" bs=1M count=$((mib / 8)) status=none
peak_big=$("$tool" pass "$file" 1)
peak_small=$("$tool" pass "$small" 1)
echo "  peak memory: $peak_big KiB over $mib MiB, $peak_small KiB over $((mib / 8)) MiB ($(ratio "$peak_big" "$peak_small")x)"

# make_tree [FOLDER]: 10,000 files of 4 KiB in 100 folders, at FOLDER (default $work/tree).
make_tree() {
  local tree=${1:-$work/tree}
  rm -rf "$tree"
  for d in $(seq 1 100); do
    mkdir -p "$tree/d$d"
    head -c $((100 * 4096)) /dev/urandom | split -b 4096 -d -a 3 - "$tree/d$d/f"
  done
}
# The command line's machine: drive C: is its home, whose bin the tree is sent into.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share EMBERBOX_HOME=$work/machine
export EMBERBOX_DRIVES="C: $HOME fixed"
mkdir -p "$HOME"
# send_tree: the tree sent into the bin, not timed; empty_bin: the bin shredded, one pass.
send_tree() {
  make_tree "$HOME/tree"
  "$emberbox" send "$HOME/tree" >/dev/null
  [ ! -e "$HOME/tree" ] || { echo "emberbox send left the tree behind" >&2; exit 1; }
}
empty_bin() {
  if ! "$emberbox" empty --passes 1 --yes --no-progress 2>"$work/empty.stderr"; then
    cat "$work/empty.stderr" >&2
    return 1
  fi
  [ -z "$("$emberbox" list 2>/dev/null)" ] || { echo "emberbox empty left items in the bin" >&2; exit 1; }
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Three rounds, ours (plain and --verify), the command line's and the peer's taking turns; the medians
# are compared.
ours=() peer=() verified=() cli=()
for round in 1 2 3; do
  make_tree
  drop_cache "$work"
  ours+=("$(seconds "$tool" tree "$work/tree")")
  make_tree
  drop_cache "$work"
  verified+=("$(seconds "$tool" tree "$work/tree" --verify)")
  send_tree
  drop_cache "$work"
  cli+=("$(seconds empty_bin)")
  make_tree
  drop_cache "$work"
  peer+=("$(seconds bash -c "find '$work/tree' -type f -print0 | xargs -0 shred -n 1 && rm -r '$work/tree'")")
done
o=$(median "${ours[@]}")
p=$(median "${peer[@]}")
v=$(median "${verified[@]}")
c=$(median "${cli[@]}")
printf '10,000 files of 4 KiB in 100 folders, one pass each (median of 3; %s):\n' "$cache_note"
printf '  emberbox %.2f s, shred -n 1 + rm -r %.2f s: %sx\n' "$o" "$p" "$(ratio "$o" "$p")"
printf '  emberbox --verify %.2f s: %sx the plain run\n' "$v" "$(ratio "$v" "$o")"
printf '  emberbox send (not timed), then emberbox empty --passes 1 %.2f s: %sx shred -n 1 + rm -r\n' \
  "$c" "$(ratio "$c" "$p")"
# verdict WHAT RATIO LIMIT: "met" or "MISSED" for RATIO <= LIMIT.
verdict() {
  awk -v r="$2" -v l="$3" -v what="$1" \
    'BEGIN { printf "  %-58s %5.2fx  %s\n", what, r, r <= l ? "met" : "MISSED" }'
}
echo "Targets:"
verdict "the tree: emberbox / (shred -n 1 + rm -r) <= 1.0" "$(ratio "$o" "$p")" 1.0
verdict "the tree, emberbox empty / (shred -n 1 + rm -r) <= 1.05" "$(ratio "$c" "$p")" 1.05
