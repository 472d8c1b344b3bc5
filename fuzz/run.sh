#!/usr/bin/env bash
# Runs fuzz targets one after the other, each for SECONDS (default 60) from its seed corpus, and prints
# the executions and the time of each. Exits non-zero when a target found anything.
#
#     fuzz/run.sh [SECONDS] [TARGET...]      TARGET as in fuzz/corpus/ (profile, index_text, ...); all by default
#
# The programs come from $EMBERBOX_FUZZ_BUILD (default build-fuzz at the project's root), configured with
# CC=clang CXX=clang++ -DEMBERBOX_FUZZ=ON and built with --target emberbox_fuzzers. Inputs that the run
# finds go to a scratch folder (in /dev/shm when it can) that is removed at the end, never into the seed
# corpus. A crashing input is kept as $BUILD/fuzz/TARGET-crash-* (or -leak-, -timeout-), and each target's output as
# $BUILD/fuzz/TARGET.log.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${EMBERBOX_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

scratch_parent=/dev/shm
[ -d /dev/shm ] && [ -w /dev/shm ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/emberbox-fuzz-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

status=0
printf '%-16s %12s %8s %10s  %s\n' target executions seconds 'exec/s' result
for target in "${targets[@]}"; do
  target=${target%_fuzz}
  program=$build/fuzz/${target}_fuzz
  if [ ! -x "$program" ] || [ ! -d "$root/fuzz/corpus/$target" ]; then
    printf '%-16s no program %s or no corpus fuzz/corpus/%s\n' "$target" "$program" "$target"
    status=1
    continue
  fi
  mkdir -p "$scratch/$target/found" "$scratch/$target/tmp"
  args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$build/fuzz/$target-")
  [ -f "$root/fuzz/$target.dict" ] && args+=(-dict="$root/fuzz/$target.dict")
  log=$build/fuzz/$target.log
  start=$(date +%s%N)
  # The temporary machines of the targets go to the scratch folder too, so that a crash leaves nothing.
  TMPDIR=$scratch/$target/tmp "$program" "${args[@]}" "$scratch/$target/found" "$root/fuzz/corpus/$target" \
    >"$log" 2>&1
  result=$?
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  runs=${runs:-0}
  rate=$(( runs * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1) ))
  if [ "$result" -eq 0 ]; then
    verdict=clean
  else
    verdict="FAILED (exit $result; log $log)"
    status=1
  fi
  printf '%-16s %12s %8s %10s  %s\n' "$target" "$runs" "$((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000)) | cut -c1)" \
    "$rate" "$verdict"
  if [ "$result" -ne 0 ]; then
    grep -E 'check failed|ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -n 20
  fi
done
exit "$status"
