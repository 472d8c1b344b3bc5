#!/usr/bin/env bash
# Configures build/ once (optimised, with debug info and tests) and builds it incrementally.
# Progress lines are filtered out; warnings and errors are shown.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$root/build" -j "$(nproc)" -- --no-print-directory 2>&1 |
  grep -v -E '^\[ *[0-9]+%\] (Built target|Building|Linking)'
exit "${PIPESTATUS[0]}"
