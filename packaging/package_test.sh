#!/usr/bin/env bash
# The Debian package as a person gets it: built by CPack from this build into a temporary folder,
# checked by lintian, its control fields and its file list held against what the install rules promise
# (packaging/CMakeLists.txt), then unpacked with dpkg-deb -x and run from there on a fresh machine,
# from a working folder that has nothing to do with it. An install under another prefix works too.
#   package_test.sh BUILD_DIR SOURCE_DIR WITH_QT(ON|OFF)
set -uo pipefail
build=$1 source=$2 qt=$3
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }
step() { echo "== $* ($SECONDS s)"; }

step "build the package"
if ! (cd "$root" && cpack --config "$build/CPackConfig.cmake" -B "$root/package" >"$root/cpack.log" 2>&1); then
  cat "$root/cpack.log"
  exit 1
fi
deb=$(ls "$root"/package/*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(basename "$deb")" = "emberbox_$(field Version)_$(dpkg --print-architecture).deb" ] &&
  ok "named $(basename "$deb")" || fail "the package is named $(basename "$deb")"
depends=$(field Depends)
wanted="libc6 libsqlite3-0 libstdc++6"
[ "$qt" = ON ] && wanted="$wanted libqt6widgets6 libqt6svg6"
for package in $wanted; do
  [[ ", $depends" == *", $package "* ]] || fail "Depends lacks $package: $depends"
done
[ -n "$(field Maintainer)" ] && [ "$(field Section)" = utils ] && [ "$(field Description | wc -l)" -gt 3 ] &&
  ok "Depends from the libraries ($depends), a maintainer, a section and a description" ||
  fail "control: $(dpkg-deb -f "$deb")"

step "its files: the install rules' promise, nothing outside /usr"
promised="usr/bin/emberbox
usr/lib/emberbox/Emberbox.so
usr/lib/emberbox/libemberbox_platform.so
usr/share/bash-completion/completions/emberbox
usr/share/doc/emberbox/changelog.gz
usr/share/doc/emberbox/copyright
usr/share/fish/vendor_completions.d/emberbox.fish
usr/share/icons/hicolor/scalable/apps/emberbox-empty.svg
usr/share/icons/hicolor/scalable/apps/emberbox-full.svg
usr/share/man/man1/emberbox.1.gz
usr/share/zsh/vendor-completions/_emberbox"
if [ "$qt" = ON ]; then
  promised="$promised
usr/bin/emberbox-explorer
usr/lib/emberbox/OptionsWindow.so
usr/share/applications/emberbox-explorer.desktop
usr/share/icons/hicolor/scalable/apps/emberbox-explorer.svg
usr/share/man/man1/emberbox-explorer.1.gz
usr/share/metainfo/org.emberbox.Emberbox.metainfo.xml"
fi
promised=$(sort <<<"$promised")
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
[ "$listed" = "$promised" ] && ok "the package holds exactly the promised files" ||
  fail "the package's files differ from the promise:$(diff <(echo "$promised") <(echo "$listed") | grep '^[<>]')"
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -E '^\./(usr/.*)?$')
[ -z "$outside" ] && ok "nothing outside /usr" || fail "outside /usr: $outside"
[ "$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/(bin\/|lib\/emberbox\/)./ { print $1 }' | sort -u | tr '\n' ' ')" = \
  "-rw-r--r-- -rwxr-xr-x " ] && ok "programs executable, libraries not" || fail "modes: $(dpkg-deb -c "$deb")"

if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error "$deb" >"$root/lintian" 2>/dev/null
  status=$?
  [ $status = 0 ] && ok "lintian reports no error" || fail "lintian (status $status): $(cat "$root/lintian")"
  # Every warning kept is listed in the README, with its reason.
  for tag in $(awk '/^W: / { print $3 }' "$root/lintian" | sort -u); do
    grep -qF "\`$tag\`" "$source/README.md" || fail "lintian's warning $tag is not listed in the README"
  done
else
  echo "skip lintian is not installed"
fi

step "unpack it"
dpkg-deb -x "$deb" "$root/unpacked" || fail "dpkg-deb -x"
u=$root/unpacked/usr
if [ "$qt" = ON ]; then
  if command -v desktop-file-validate >/dev/null; then
    said=$(desktop-file-validate "$u/share/applications/emberbox-explorer.desktop" 2>&1)
    [ $? = 0 ] && [ -z "$said" ] && ok "desktop-file-validate passes the launcher" || fail "desktop-file-validate: $said"
  fi
  grep -qx "Exec=emberbox-explorer.*" "$u/share/applications/emberbox-explorer.desktop" &&
    grep -qx "Icon=emberbox-explorer" "$u/share/applications/emberbox-explorer.desktop" &&
    ok "the launcher runs the installed program with its installed icon" ||
    fail "launcher: $(cat "$u/share/applications/emberbox-explorer.desktop")"
  if command -v appstreamcli >/dev/null; then
    said=$(appstreamcli validate --no-net "$u/share/metainfo/org.emberbox.Emberbox.metainfo.xml" 2>&1)
    [ $? = 0 ] && ok "appstreamcli validate --no-net passes the metainfo" || fail "appstreamcli: $said"
  fi
fi
if command -v groff >/dev/null; then
  for manual in "$u"/share/man/man1/*.1.gz; do
    said=$(zcat "$manual" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$said" ] || fail "$(basename "$manual") renders with warnings: $said"
  done
fi
if [ "$qt" = ON ]; then
  for option in $("$u/bin/emberbox-explorer" --help | grep -oE '^  --[a-z]+'); do
    zcat "$u/share/man/man1/emberbox-explorer.1.gz" | grep -qF -- "${option//-/\\-}" || fail "man emberbox-explorer lacks $option"
  done
fi
bash -c "source '$u/share/bash-completion/completions/emberbox' && complete -p emberbox" >/dev/null &&
  ok "the bash completion loads" || fail "the bash completion does not load"

step "run the unpacked emberbox on a fresh machine, from elsewhere"
export HOME=$root/home XDG_RUNTIME_DIR=$root/runtime
unset EMBERBOX_HOME EMBERBOX_DRIVES EMBERBOX_MODULE XDG_DATA_HOME XDG_CONFIG_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME/Docs" "$root/elsewhere" "$XDG_RUNTIME_DIR"
printf 'minutes' >"$HOME/Docs/minutes.txt"
printf 'budget' >"$HOME/Docs/budget.xls"
cd "$root/elsewhere"
emberbox=$u/bin/emberbox
"$emberbox" send "$HOME/Docs/minutes.txt" "$HOME/Docs/budget.xls" && [ ! -e "$HOME/Docs/minutes.txt" ] &&
  ok "send" || fail "send"
[ "$("$emberbox" list --json | jq -c 'map(.name) | sort')" = '["budget.xls","minutes.txt"]' ] && ok "list" ||
  fail "list: $("$emberbox" list)"
"$emberbox" restore minutes.txt && [ "$(cat "$HOME/Docs/minutes.txt")" = minutes ] && ok "restore" || fail "restore"
"$emberbox" empty --yes 2>/dev/null && [ "$("$emberbox" list --json)" = "[]" ] && [ -z "$(ls "$HOME/EMBERIZE" | grep -v -E '^(info|names)\.shr$|^desktop\.ini$')" ] &&
  ok "empty" || fail "empty: $(ls -a "$HOME/EMBERIZE")"
"$emberbox" register >"$root/out" && grep -qx "DllRegisterServer in $u/lib/emberbox/Emberbox.so succeeded." "$root/out" &&
  ok "register names the unpacked library" || fail "register: $(cat "$root/out")"
[ "$("$emberbox" status --json | jq -c '[.empty, .icon, .library]')" = \
  "[true,\"$u/lib/emberbox/Emberbox.so,-101\",{\"registered\":\"$u/lib/emberbox/Emberbox.so\",\"exists\":true,\"in_use\":\"$u/lib/emberbox/Emberbox.so\"}]" ] &&
  "$emberbox" status | grep -qx "Library: $u/lib/emberbox/Emberbox.so" &&
  ok "status: empty, and the unpacked library registered" || fail "status: $("$emberbox" status --json | jq -c 'del(.drives)')"
if [ "$qt" = ON ]; then
  QT_QPA_PLATFORM=offscreen "$u/bin/emberbox-explorer" --screenshots "$root/shots" >"$root/explorer.log" 2>&1 &&
    [ -s "$root/shots/desktop.png" ] && [ -s "$root/shots/properties-options.png" ] &&
    ok "emberbox-explorer --screenshots from the unpacked tree" ||
    fail "emberbox-explorer --screenshots: $(tail -5 "$root/explorer.log"); wrote $(ls "$root/shots" 2>/dev/null)"
fi

step "cmake --install under another prefix"
cmake --install "$build" --prefix "$root/prefix" >/dev/null || fail "cmake --install"
installed=$(cd "$root/prefix" && find . -type f | sed 's|^\./|usr/|' | sort)
[ "$installed" = "$promised" ] && ok "the same files" ||
  fail "cmake --install differs:$(diff <(echo "$promised") <(echo "$installed") | grep '^[<>]')"
[ "$("$root/prefix/bin/emberbox" status --json | jq -r .library.in_use)" = "$root/prefix/lib/emberbox/Emberbox.so" ] &&
  ok "its emberbox finds its own library" || fail "the prefix's emberbox uses $("$root/prefix/bin/emberbox" status --json | jq .library)"

echo "($SECONDS s)"
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failure(s)"
[ "$failures" = 0 ]
