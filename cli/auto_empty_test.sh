#!/usr/bin/env bash
# The bin that empties itself, through the built program on a fresh temporary machine: what
# `empty --older-than` shreds and what it keeps, and the user timer `autoempty` writes and removes.
#   auto_empty_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
export HOME=$root/home EMBERBOX_HOME=$root/machine XDG_CONFIG_HOME=$root/config XDG_RUNTIME_DIR=$root/runtime
unset EMBERBOX_DRIVES XDG_DATA_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME/Docs" "$root/outside" "$XDG_RUNTIME_DIR"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }
bin=$HOME/EMBERIZE
names() { "$emberbox" list --json | jq -c 'map(.name) | sort'; }

# Two files sent, their dates of deletion set back 40 and 10 days, as the send stamps them (local time
# read as it is); a link outside the bin sees the old one's bytes.
head -c 100000 /dev/urandom >"$HOME/Docs/old.txt"
printf 'recent' >"$HOME/Docs/recent.txt"
mkdir "$HOME/Docs/Folder" && printf 'inside' >"$HOME/Docs/Folder/a.txt"
touch -d '3 years ago' "$HOME/Docs/Folder"
"$emberbox" send "$HOME/Docs/old.txt" "$HOME/Docs/recent.txt" "$HOME/Docs/Folder" || fail "send"
stored() { "$emberbox" list --json | jq -r --arg n "$1" '.[] | select(.name == $n) | .stored_path' | sed 's|^C:\\EMBERIZE\\||'; }
old=$bin/$(stored old.txt) recent=$bin/$(stored recent.txt)
local_days_ago() { TZ=UTC touch -d "$(date -d "$1 days ago" '+%Y-%m-%d %H:%M:%S')" "$2"; }
local_days_ago 40 "$old"
local_days_ago 10 "$recent"
ln "$old" "$root/outside/old-link"
cmp -s "$root/outside/old-link" "$old" || fail "the link does not see the stored file"

out=$(setsid -w "$emberbox" empty --older-than 30 2>&1)
[ $? = 1 ] && [ "$(names)" = '["Folder","old.txt","recent.txt"]' ] && ok "without a terminal the answer is No" ||
  fail "empty --older-than answered No: $out; left $(names)"
"$emberbox" empty --older-than 30 --yes --keep --passes 1 --fill 65 --no-progress 2>"$root/err" &&
  [ "$(head -c 4 "$root/outside/old-link")" = AAAA ] && [ "$(cat "$recent")" = recent ] &&
  [ "$(names)" = '["Folder","old.txt","recent.txt"]' ] && ok "--keep overwrites only the old one, with the passes asked for" ||
  fail "--keep: $(cat "$root/err")"
local_days_ago 40 "$old"  # the pass wrote it now
"$emberbox" empty --older-than 30 --yes 2>"$root/err"
status=$?
[ $status = 0 ] && [ "$(names)" = '["Folder","recent.txt"]' ] && grep -q "^Shredded 1 of 1 item(s).$" "$root/err" &&
  ok "--older-than 30 --yes shreds only the item of 40 days; a folder sent today stays, however old its own date" ||
  fail "empty --older-than 30 --yes: status $status, left $(names): $(cat "$root/err")"
# The shred's own date, 1 January 1990 12:12:12, in whichever time zone the platform writes it.
dated="$(TZ=UTC date -r "$root/outside/old-link" '+%F %T') $(date -r "$root/outside/old-link" '+%F %T')"
[ ! -e "$old" ] && [ ! -s "$root/outside/old-link" ] && [[ " $dated " == *" 1990-01-01 12:12:12 "* ]] &&
  ok "its bytes are gone as any shredded file's: overwritten, cut to nothing, re-dated" ||
  fail "the old file's inode: $(stat -c '%s bytes, %y' "$root/outside/old-link")"
out=$("$emberbox" empty --older-than 30 --yes 2>&1)
[ $? = 0 ] && [ "$out" = "Nothing in the bin has been there longer than 30 day(s)." ] && ok "nothing old enough is said" ||
  fail "nothing old enough: $out"
"$emberbox" empty --older-than 0 --yes >/dev/null 2>&1
[ $? = 2 ] && ok "--older-than 0 is a usage error" || fail "--older-than 0"

# The daily timer.
units=$XDG_CONFIG_HOME/systemd/user
mkdir -p "$units" && printf '[Service]\nExecStart=/bin/true\n' >"$units/own.service"
"$emberbox" autoempty on 30 >"$root/out" || fail "autoempty on: $(cat "$root/out")"
[ -f "$units/emberbox-autoempty.service" ] && [ -f "$units/emberbox-autoempty.timer" ] &&
  [ "$(readlink "$units/timers.target.wants/emberbox-autoempty.timer")" = "$units/emberbox-autoempty.timer" ] &&
  grep -qx "ExecStart=$(realpath "$emberbox") empty --older-than 30 --yes --no-progress" "$units/emberbox-autoempty.service" &&
  grep -qx "Environment=EMBERBOX_HOME=$EMBERBOX_HOME" "$units/emberbox-autoempty.service" &&
  grep -qx "OnCalendar=daily" "$units/emberbox-autoempty.timer" && grep -qx "Persistent=true" "$units/emberbox-autoempty.timer" &&
  ok "on 30: a daily, persistent timer, enabled, and its service running this emberbox" || fail "on 30: $(ls -R "$units")"
grep -q "the timer starts with it, at the next login" "$root/out" && ok "no manager runs: it is told when it starts" ||
  fail "on 30 said: $(cat "$root/out")"
if command -v systemd-analyze >/dev/null; then
  said=$(systemd-analyze --user verify --man=no "$units/emberbox-autoempty.timer" "$units/emberbox-autoempty.service" 2>&1)
  [ $? = 0 ] && [ -z "$said" ] && ok "systemd-analyze verify finds nothing to say" || fail "systemd-analyze verify: $said"
else
  echo "skip systemd-analyze is not installed"
fi
"$emberbox" autoempty status | grep -qx "on: every day, what has been in the bin longer than 30 days is shredded" &&
  ok "status says on, after 30 days" || fail "status: $("$emberbox" autoempty status)"
[ "$("$emberbox" options --json | jq .AutoEmptyDays)" = 30 ] &&
  "$emberbox" options | grep -q "^AutoEmpty      30   every day" && ok "options shows it" || fail "options: $("$emberbox" options)"
"$emberbox" autoempty on 7 >/dev/null && grep -q -- "--older-than 7 " "$units/emberbox-autoempty.service" &&
  [ "$("$emberbox" options --json | jq .AutoEmptyDays)" = 7 ] && ok "on again changes the days" || fail "on 7"
"$emberbox" autoempty on >/dev/null 2>&1
[ $? = 2 ] && ok "on without DAYS is a usage error" || fail "on without DAYS"

"$emberbox" autoempty off >"$root/out" || fail "autoempty off: $(cat "$root/out")"
[ "$(cd "$units" && find . | sort | tr '\n' ' ')" = ". ./own.service ./timers.target.wants " ] &&
  ok "off removes exactly what on wrote" || fail "off left: $(cd "$units" && find .)"
"$emberbox" autoempty status | grep -q "^off: " && [ "$("$emberbox" options --json | jq .AutoEmptyDays)" = null ] &&
  ok "status and options say off" || fail "status after off: $("$emberbox" autoempty status)"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failure(s)"
[ "$failures" = 0 ]
