#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/ and runs `emberbox ARGS...`.
#   ./run.sh explorer [ARGS...]     runs the desktop shell, emberbox-explorer, instead
#   ./run.sh --install-desktop      installs a launcher (emberbox-explorer.desktop) and its icon for
#                                   this user, so that the explorer starts from the desktop's menus
#   ./run.sh --package              builds the Debian package build/emberbox_VERSION_ARCH.deb
#                                   (sudo apt install ./build/emberbox_*.deb installs it)
# Everything but the program's own output goes to stderr.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >&2
case "${1:-}" in
  explorer)
    shift
    exec "$root/build/explorer/emberbox-explorer" "$@"
    ;;
  --package)
    (cd "$root/build" && cpack >&2)
    ls "$root"/build/emberbox_*.deb
    ;;
  --install-desktop)
    # The launcher's template is the one the install rules fill (packaging/CMakeLists.txt); here it
    # runs the build tree's program.
    data=${XDG_DATA_HOME:-$HOME/.local/share}
    mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
    cp "$root/explorer/emberbox-explorer.svg" "$data/icons/hicolor/scalable/apps/emberbox-explorer.svg"
    sed "s|@EXPLORER@|$root/build/explorer/emberbox-explorer|" "$root/explorer/emberbox-explorer.desktop.in" \
      >"$data/applications/emberbox-explorer.desktop"
    command -v update-desktop-database >/dev/null && update-desktop-database "$data/applications" 2>/dev/null || true
    echo "Installed $data/applications/emberbox-explorer.desktop and its icon." >&2
    ;;
  *)
    exec "$root/build/cli/emberbox" "$@"
    ;;
esac
