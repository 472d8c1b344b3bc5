#!/usr/bin/env bash
# Configures build-fuzz/ once (clang, the fuzz targets and their short runs as tests, no unit tests) and
# builds only the fuzz targets and what they link. Progress lines are filtered out.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DEMBERBOX_TESTS=OFF -DEMBERBOX_FUZZ=ON >/dev/null || exit 1
fi
cmake --build "$build" --target emberbox_fuzzers -j "$(nproc)" -- --no-print-directory 2>&1 |
  grep -v -E '^\[ *[0-9]+%\] (Built target|Building|Linking)'
exit "${PIPESTATUS[0]}"
