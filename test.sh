#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
# Every test again on a build with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
"$root/scripts/sanitize.sh"
# The fuzz targets, built by clang in build-fuzz/, each run for a few seconds from its seed corpus.
"$root/scripts/build_fuzz.sh"
cd "$root/build-fuzz"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
