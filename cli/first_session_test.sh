#!/usr/bin/env bash
# A newcomer's first session, through the built program only, on a fresh temporary machine: send
# three files and a folder, list, restore one file, restore one into another folder, shred one,
# empty the bin; the disk is checked after each step.
#   first_session_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
export HOME=$root/home EMBERBOX_HOME=$root/machine
unset EMBERBOX_DRIVES XDG_DATA_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME/Docs/Photos/2019" "$HOME/Elsewhere"
printf 'minutes' >"$HOME/Docs/minutes.txt"
printf 'budget' >"$HOME/Docs/budget.xls"
printf 'letter' >"$HOME/Docs/letter.doc"
printf 'beach' >"$HOME/Docs/Photos/2019/beach.jpg"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
bin=$HOME/EMBERIZE

step() { echo "== $*"; }

step "send three files and a folder"
"$emberbox" send "$HOME/Docs/minutes.txt" "$HOME/Docs/budget.xls" "$HOME/Docs/letter.doc" "$HOME/Docs/Photos" || fail "send"
for gone in minutes.txt budget.xls letter.doc Photos; do [ ! -e "$HOME/Docs/$gone" ] || fail "$gone is still in Docs"; done
[ "$(cat "$bin/C1.txt")" = minutes ] && [ "$(cat "$bin/C1.xls")" = budget ] && [ "$(cat "$bin/C1.doc")" = letter ] &&
  [ "$(cat "$bin/C1/2019/beach.jpg")" = beach ] || fail "the bin does not hold what was sent: $(ls "$bin")"

step "list"
listing=$("$emberbox" list) || fail "list"
echo "$listing"
[ "$(echo "$listing" | wc -l)" -eq 5 ] || fail "the list has not a header and four rows"
for name in minutes.txt budget.xls letter.doc Photos; do grep -q " $name " <<<"$listing" || fail "$name is not listed"; done
[ "$("$emberbox" status --json | jq -c 'del(.drives, .library)')" = '{"empty":false,"items":4,"icon":null}' ] || fail "status: $("$emberbox" status --json)"

step "restore one file"
"$emberbox" restore minutes.txt || fail "restore minutes.txt"
[ "$(cat "$HOME/Docs/minutes.txt")" = minutes ] && [ ! -e "$bin/C1.txt" ] || fail "minutes.txt is not back"
! grep -q 'minutes.txt' "$bin/info.shr" || fail "minutes.txt is still in the index"

step "restore one into another folder"
"$emberbox" restore Photos --to "$HOME/Elsewhere" || fail "restore Photos --to"
[ "$(cat "$HOME/Elsewhere/Photos/2019/beach.jpg")" = beach ] && [ ! -e "$bin/C1" ] || fail "Photos is not in Elsewhere"

step "shred one"
"$emberbox" shred --yes letter.doc || fail "shred letter.doc"
[ ! -e "$bin/C1.doc" ] || fail "letter.doc was not shredded"
[ "$("$emberbox" list --json | grep -c '"name"')" -eq 1 ] || fail "one item should be left"

step "empty the bin"
"$emberbox" empty --yes || fail "empty"
[ "$(ls -A "$bin")" = "$(printf 'desktop.ini\ninfo.shr')" ] && [ ! -s "$bin/info.shr" ] || fail "the bin is not empty: $(ls -A "$bin")"
[ "$("$emberbox" status --json | jq -c 'del(.drives, .library)')" = '{"empty":true,"items":0,"icon":null}' ] || fail "status after empty"
[ "$(cat "$HOME/Docs/minutes.txt")" = minutes ] || fail "emptying the bin touched a restored file"

[ "$failures" -eq 0 ] && echo "The first session went as it should."
[ "$failures" -eq 0 ]
