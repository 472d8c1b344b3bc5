#!/usr/bin/env bash
# Registering the library on a fresh machine, as a newcomer would, through the built program only: the
# machine in its default place (inside the home folder, which is drive C:), no configuration at all.
#   register_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
export HOME=$root/home
unset EMBERBOX_HOME EMBERBOX_DRIVES EMBERBOX_MODULE XDG_DATA_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME"
machine=$HOME/.local/share/emberbox
module=$(realpath "$(dirname "$emberbox")/../module/Emberbox.so")
S='{C077D8E0-10C3-4A00-9145-BAF67CA05493}'
F='{8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}'
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { if eval "$2"; then echo "ok   $1"; else fail "$1"; fi; }

check "before: the bin is not registered" \
  "'$emberbox' status | grep -qx 'Icon: (the bin is not registered with the shell)'"
check "... and status names the library register would register" \
  "'$emberbox' status | grep -qxF \"Library: none registered ('emberbox register' registers $module)\""
out=$("$emberbox" register) || fail "register: status $?"
check "register says what it called" "[ \"\$out\" = 'DllRegisterServer in $module succeeded.' ]"
check "status names the icon the shell shows" \
  "[ \"\$('$emberbox' status --json | jq -c 'del(.drives)')\" = '{\"empty\":true,\"items\":0,\"icon\":\"$module,-101\",\"library\":{\"registered\":\"$module\",\"exists\":true,\"in_use\":\"$module\"}}' ]"
check "the Send To folder of the fresh machine holds Emberbox.lnk" "[ -s '$machine/SendTo/Emberbox.lnk' ]"
check "the user's Shell Folders name it" \
  "'$emberbox' reg query 'HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders' SendTo | grep -q 'C:\\\\.local\\\\share\\\\emberbox\\\\SendTo'"
check "the bin is on the desktop" \
  "'$emberbox' reg query 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\Namespace\\$S' | grep -q 'REG_SZ    Emberbox'"
check "its icons" "'$emberbox' reg query 'HKCR\\CLSID\\$S\\DefaultIcon' FULL | grep -q '$module,-102'"
check "the context-menu entry of files" \
  "'$emberbox' reg query 'HKCR\\*\\ShellEx\\ContextMenuHandlers\\$F' | grep -q 'REG_SZ    $F'"

# A registration whose library is gone (a build tree removed, a package installed elsewhere) is told,
# and registering again repairs it.
"$emberbox" reg set "HKCR\\CLSID\\$S\\InprocServer32" "" --data /gone/build/module/Emberbox.so
check "status says the library registered no longer exists" \
  "'$emberbox' status | grep -qxF \"Library: /gone/build/module/Emberbox.so, which no longer exists ('emberbox register' registers $module)\" &&
   [ \"\$('$emberbox' status --json | jq -c '.library | [.registered, .exists]')\" = '[\"/gone/build/module/Emberbox.so\",false]' ]"
out=$("$emberbox" register) || fail "register again: status $?"
check "register again repairs it, and says so" \
  "[ \"\$out\" = 'DllRegisterServer in $module succeeded.
It replaces the registration of /gone/build/module/Emberbox.so, which no longer exists.' ] &&
   '$emberbox' status | grep -qxF 'Library: $module'"

# The options' Send To switch, now that there is a bin to point at.
"$emberbox" options --send-to off >/dev/null || fail "options --send-to off"
check "--send-to off deletes the shortcut" "[ ! -e '$machine/SendTo/Emberbox.lnk' ]"
"$emberbox" options --send-to on >/dev/null || fail "options --send-to on"
check "--send-to on makes it again" "[ -s '$machine/SendTo/Emberbox.lnk' ]"

out=$("$emberbox" unregister) || fail "unregister: status $?"
check "unregister says what it called" "[ \"\$out\" = 'DllUnregisterServer in $module succeeded.' ]"
check "the shortcut is gone" "[ ! -e '$machine/SendTo/Emberbox.lnk' ]"
check "the bin is off the desktop" \
  "! '$emberbox' reg query 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\Namespace\\$S' >/dev/null 2>&1"
check "the context-menu entry is gone" \
  "! '$emberbox' reg query 'HKCR\\*\\ShellEx\\ContextMenuHandlers\\$F' >/dev/null 2>&1"
check "the class has no server" "! '$emberbox' reg query 'HKCR\\CLSID\\$S\\InprocServer32' >/dev/null 2>&1"
"$emberbox" unregister >/dev/null 2>"$root/stderr"
check "unregistering again fails, in words" "[ $? = 1 ] && grep -q 'DllUnregisterServer in $module failed: Unspecified error. (0x80004005)' '$root/stderr'"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failure(s)"
[ "$failures" = 0 ]
