#!/usr/bin/env bash
# The headless shell on a fresh machine, through the built program only: after 'emberbox register' the
# context menu of a file offers "Send to Emberbox" and choosing it sends the file; Send To and a drop
# on the bin's icon send; the bin icon's menu offers "Emberize all" only while the bin lists something,
# and choosing it empties the bin after the question; the option --context-menu takes the entry away
# and brings it back.
#   shell_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
export HOME=$root/home
unset EMBERBOX_HOME EMBERBOX_DRIVES EMBERBOX_MODULE XDG_DATA_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { if eval "$2"; then echo "ok   $1"; else fail "$1"; fi; }
listed() { "$emberbox" list 2>/dev/null | grep -q " $1 "; }

echo one >"$HOME/one.txt"
"$emberbox" shell menu "$HOME/one.txt" >"$root/out" 2>"$root/err"
check "before register: the menu of a file has nothing of ours" "! grep -q Emberbox '$root/out'"
"$emberbox" shell drop "$HOME/one.txt" --yes 2>"$root/err"
check "before register: a drop on the bin fails, in words" "[ $? = 1 ] && grep -q 'not on the desktop' '$root/err'"
"$emberbox" register >/dev/null || fail "register: status $?"

check "the menu of a file offers Send to Emberbox" \
  "'$emberbox' shell menu '$HOME/one.txt' | grep -qx 'Send to Emberbox'"
check "and the Send To submenu its link" \
  "'$emberbox' shell menu '$HOME/one.txt' | grep -A1 -x 'Send To' | grep -qx '    Emberbox'"
"$emberbox" shell menu "$HOME/one.txt" --choose "Send to Emberbox" </dev/null >"$root/out" 2>&1
check "without an answer nothing is sent" "[ -e '$HOME/one.txt' ]"
"$emberbox" shell menu "$HOME/one.txt" --choose "Send to Emberbox" --yes >"$root/out" 2>&1 ||
  fail "choosing Send to Emberbox: status $?"
check "the question was asked" "grep -q \"Are you sure you want to send 'one.txt' to the Emberbox?\" '$root/out'"
check "choosing it sends the file" "[ ! -e '$HOME/one.txt' ] && listed one.txt"

echo two >"$HOME/two.txt"
"$emberbox" shell sendto "$HOME/two.txt" </dev/null >/dev/null 2>"$root/err"
check "Send To answered No sends nothing, and says so" "[ $? = 1 ] && [ -e '$HOME/two.txt' ] && grep -q 'not sent: ' '$root/err'"
"$emberbox" shell sendto "$HOME/two.txt" --yes >/dev/null 2>&1 || fail "shell sendto: status $?"
check "Send To sends through Emberbox.lnk" "[ ! -e '$HOME/two.txt' ] && listed two.txt"
mkdir -p "$HOME/Three"
echo three >"$HOME/Three/3.txt"
"$emberbox" shell drop "$HOME/Three" --ctrl --yes >/dev/null 2>&1 || fail "shell drop: status $?"
check "a drop on the bin icon sends a folder, Ctrl held or not" "[ ! -e '$HOME/Three' ] && listed Three"

check "the bin icon's menu offers Emberize all while the bin lists something" \
  "'$emberbox' shell menu --bin | grep -qx 'Emberize all'"
"$emberbox" shell menu --bin --choose "Emberize all" --yes >"$root/out" 2>&1 || fail "Emberize all: status $?"
check "Emberize all asks first" "grep -q 'You are about to emberize' '$root/out'"
check "and empties the bin" "'$emberbox' status | grep -q 'The bin is empty'"
check "the bin icon's menu is empty again" "[ -z \"\$('$emberbox' shell menu --bin 2>/dev/null)\" ]"

echo four >"$HOME/four.txt"
"$emberbox" options --context-menu off >/dev/null || fail "options --context-menu off"
check "--context-menu off takes the entry away" \
  "! '$emberbox' shell menu '$HOME/four.txt' | grep -q 'Send to Emberbox'"
"$emberbox" options --context-menu on >/dev/null || fail "options --context-menu on"
check "--context-menu on brings it back" "'$emberbox' shell menu '$HOME/four.txt' | grep -qx 'Send to Emberbox'"

"$emberbox" shell menu "$HOME/four.txt" "$HOME/missing.txt" --choose "Send to Emberbox" --yes 2>"$root/err"
check "a selection with a missing path is refused whole" \
  "[ $? = 1 ] && grep -q 'missing.txt: no such file or folder' '$root/err' && [ -e '$HOME/four.txt' ]"
"$emberbox" shell menu "$HOME/four.txt" --choose "Nothing like it" 2>"$root/err"
check "an entry the menu lacks is told" "[ $? = 1 ] && grep -q \"no entry 'Nothing like it'\" '$root/err'"
"$emberbox" shell menu 2>/dev/null
check "neither a selection nor --bin is a usage error" "[ $? = 2 ]"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failure(s)"
[ "$failures" = 0 ]
