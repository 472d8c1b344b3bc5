#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/ and runs `emberbox ARGS...`.
# Everything but the program's own output goes to stderr.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >&2
exec "$root/build/cli/emberbox" "$@"
