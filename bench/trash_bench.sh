#!/usr/bin/env bash
# emberbox against trash-cli (trash-put, trash-list, trash-restore) and gio trash, in one run on one
# disk: sending 10,000 small files in one call, listing 10,000 and 50,000 items, restoring one item
# from 10,000 and from 50,000, and sending one more file into bins of 1,000, 10,000 and 50,000 items.
# Prints each time and the ratios (peer / emberbox: above 1 means emberbox is faster).
#
#   bench/trash_bench.sh [BUILD_DIR]      (needs the Debian packages trash-cli and libglib2.0-bin)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
emberbox=$build/cli/emberbox
for tool in "$emberbox" trash-put trash-list trash-restore gio; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install trash-cli libglib2.0-bin)" >&2; exit 2; }
done
work=$(mktemp -d "${BENCH_DIR:-$PWD}/trash-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

# fresh NAME: a home of its own for one tool, with its files folder.
fresh() {
  rm -rf "$work/$1"
  mkdir -p "$work/$1/home/files"
  export HOME=$work/$1/home XDG_DATA_HOME=$work/$1/home/.local/share EMBERBOX_HOME=$work/$1/machine
  export EMBERBOX_DRIVES="C: $HOME fixed"
}
# files N: N small files in $HOME/files.
files() { (cd "$HOME/files" && for i in $(seq 1 "$1"); do printf x >"f$i.txt"; done); }
# timed COMMAND...: the wall time of one run, in seconds.
timed() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 </dev/null
  end=$(now)
  elapsed "$start" "$end"
}
send_all() { (cd "$HOME/files" && find . -name '*.txt' -print0 | xargs -0 "$@"); }

declare -A t
for n in 10000 50000; do
  fresh emberbox; files "$n"
  t[ember_send_$n]=$(timed send_all "$emberbox" send)
  t[ember_list_$n]=$(timed "$emberbox" list)
  t[ember_restore_$n]=$(timed "$emberbox" restore f7.txt)
  printf y >"$HOME/one.txt"; t[ember_one_$n]=$(timed "$emberbox" send "$HOME/one.txt")

  fresh trash; files "$n"
  t[trash_send_$n]=$(timed send_all trash-put)
  t[trash_list_$n]=$(timed trash-list)
  t[trash_restore_$n]=$(timed sh -c "echo 0 | trash-restore '$HOME/files/f7.txt'")
  printf y >"$HOME/one.txt"; t[trash_one_$n]=$(timed trash-put "$HOME/one.txt")

  fresh gio; files "$n"
  t[gio_send_$n]=$(timed send_all gio trash)
  t[gio_list_$n]=$(timed gio list trash://)
  t[gio_restore_$n]=$(timed gio trash --restore trash:///f7.txt)
done
fresh emberbox; files 1000
send_all "$emberbox" send >/dev/null 2>&1
printf y >"$HOME/one.txt"; t[ember_one_1000]=$(timed "$emberbox" send "$HOME/one.txt")

echo "Seconds; in brackets how many times slower the peer is than emberbox."
for n in 10000 50000; do
  echo "$n items:"
  printf '  send all in one call  emberbox %6.2f   trash-put %6.2f [%sx]   gio trash %6.2f [%sx]\n' \
    "${t[ember_send_$n]}" "${t[trash_send_$n]}" "$(ratio "${t[trash_send_$n]}" "${t[ember_send_$n]}")" \
    "${t[gio_send_$n]}" "$(ratio "${t[gio_send_$n]}" "${t[ember_send_$n]}")"
  printf '  list                  emberbox %6.3f   trash-list %6.3f [%sx]   gio list %6.3f [%sx]\n' \
    "${t[ember_list_$n]}" "${t[trash_list_$n]}" "$(ratio "${t[trash_list_$n]}" "${t[ember_list_$n]}")" \
    "${t[gio_list_$n]}" "$(ratio "${t[gio_list_$n]}" "${t[ember_list_$n]}")"
  printf '  restore one           emberbox %6.3f   trash-restore %6.3f [%sx]   gio --restore %6.3f [%sx]\n' \
    "${t[ember_restore_$n]}" "${t[trash_restore_$n]}" "$(ratio "${t[trash_restore_$n]}" "${t[ember_restore_$n]}")" \
    "${t[gio_restore_$n]}" "$(ratio "${t[gio_restore_$n]}" "${t[ember_restore_$n]}")"
done
printf 'one more send: %.3f s into 1,000 items, %.3f into 10,000, %.3f into 50,000 (%sx from 1,000 to 50,000)\n' \
  "${t[ember_one_1000]}" "${t[ember_one_10000]}" "${t[ember_one_50000]}" "$(ratio "${t[ember_one_50000]}" "${t[ember_one_1000]}")"
