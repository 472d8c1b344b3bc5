#!/usr/bin/env bash
# The library exports the host's four functions and the four of a COM server, and nothing else of its
# own.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TtWwDdBbVv]$/ { print $3 }' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort)
want=$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer ExtPreparateData ShredAllItems \
  ShowEmberboxProps UpdateIcon | sort)
if [ "$exports" != "$want" ]; then
  printf 'The library exports:\n%s\nwanted:\n%s\n' "$exports" "$want"
  exit 1
fi
