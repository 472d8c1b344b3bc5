#!/usr/bin/env bash
# Builds build-asan/ (AddressSanitizer and UndefinedBehaviorSanitizer on every target, -O1, no
# benchmarks) and runs every test in it. Any sanitizer report ends its program with a failure, so it
# fails its test; so does a leak, when LeakSanitizer can run here, and the leak check of the counts
# (platform/base/leak_check.h), which every test has on.
#   scripts/sanitize.sh [BUILD_DIR]      (default: build-asan; EMBERBOX_JOBS=N builds with N jobs, not nproc)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-asan}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DEMBERBOX_SANITIZE=ON -DEMBERBOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null || exit 1
fi
cmake --build "$build" -j "${EMBERBOX_JOBS:-$(nproc)}" -- --no-print-directory 2>&1 |
  grep -v -E '^\[ *[0-9]+%\] (Built target|Building|Linking)'
[ "${PIPESTATUS[0]}" -eq 0 ] || exit 1

# LeakSanitizer stops the process's threads with ptrace-like calls, which some containers forbid; it
# then dies with a fatal error of its own instead of reporting. Find out with a program that leaks on
# purpose: leaks are checked only when that leak is reported.
leaks=0
probe=$build/lsan-probe
printf '#include <stdlib.h>\nvoid* volatile p;\nint main(void) { p = malloc(7); p = 0; return 0; }\n' >"$probe.c"
said=$(cc -fsanitize=address -O0 "$probe.c" -o "$probe" 2>&1 && ASAN_OPTIONS=detect_leaks=1 "$probe" 2>&1)
if grep -q 'LeakSanitizer: detected memory leaks' <<<"$said"; then
  leaks=1
else
  echo "WARNING: LeakSanitizer cannot run here (it needs ptrace permission); memory leaks are NOT checked" \
       "in this run. The counts' leak check still runs." >&2
fi

# A report ends its program with status 99, which no program of ours uses. Some processes' statuses are
# not looked at (a child a test kills, a command expected to fail), so every AddressSanitizer and
# LeakSanitizer report is also written to a file of its own, and UndefinedBehaviorSanitizer's (which go
# to stderr) are looked for in the tests' output: any of them fails the run.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:exitcode=99:detect_leaks=$leaks:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=99:print_stacktrace=1"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
status=$?
if [ -n "$(ls -A "$reports")" ] || grep -q 'runtime error:' Testing/Temporary/LastTest.log; then
  echo "Sanitizer reports:" >&2
  cat "$reports"/* >&2 2>/dev/null
  grep -B2 -A12 'runtime error:' Testing/Temporary/LastTest.log >&2
  status=1
fi
exit "$status"
