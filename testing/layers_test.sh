#!/usr/bin/env bash
# The layers hold: a system library that includes a header of a layer above its own does not build,
# and its own layer's headers and those below do. Preprocesses one probe per pair of layers with the
# include folder that layer's libraries are built with.
#   layers_test.sh CXX BUILD_DIR SOURCE_DIR LAYER...   (the layers from the bottom up)
set -uo pipefail
cxx=$1 build=$2 source=$3
shift 3
layers=("$@")
probe=$(mktemp --suffix=.cc)
trap 'rm -f "$probe"' EXIT
failures=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
  layer=${layers[i]}
  for ((j = 0; j < ${#layers[@]}; ++j)); do
    other=${layers[j]}
    header=$(cd "$source" && find "$other" -name '*.h' ! -path '*/qt/*' | sort | head -n 1)
    [ -n "$header" ] || continue
    printf '#include "%s"\n' "$header" >"$probe"
    if "$cxx" -std=c++20 -E -I"$build/layers/$layer" "$probe" -o /dev/null 2>/dev/null; then seen=yes; else seen=no; fi
    if ((j <= i)); then want=yes; else want=no; fi
    if [ "$seen" != "$want" ]; then
      echo "FAIL $layer including $header: $([ "$want" = yes ] && echo refused || echo allowed)"
      failures=$((failures + 1))
    fi
  done
done
# Qt is the desktop shell's and its window backend's alone.
qt_users=$(cd "$source" && grep -rlE '^#include <Q[A-Za-z]*>' --include='*.cc' --include='*.h' . |
  grep -v -E '^\./(explorer|platform/ui/qt)/' | grep -v -E '^\./build')
if [ -n "$qt_users" ]; then
  echo "FAIL Qt included outside platform/ui/qt and explorer: $qt_users"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok: ${#layers[@]} layers, each sees only itself and the layers below"
