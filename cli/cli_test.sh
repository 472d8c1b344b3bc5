#!/usr/bin/env bash
# The command line end to end, on a fresh temporary machine: what a person types and what they see.
#   cli_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
export HOME=$root/home EMBERBOX_HOME=$root/machine
unset EMBERBOX_DRIVES XDG_DATA_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME"
failures=0

# expect NAME WANTED_STATUS WANTED_OUTPUT -- COMMAND...: runs the command, compares status and stdout.
expect() {
  local name=$1 status=$2 want=$3
  shift 4
  local got rc
  got=$("$@" 2>"$root/stderr")
  rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    printf 'FAIL %s\n  status %s (wanted %s)\n  stdout: %s\n  wanted: %s\n  stderr: %s\n' \
      "$name" "$rc" "$status" "$got" "$want" "$(cat "$root/stderr")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

key='HKCU\SOFTWARE\vantrel\Tunewright\Emberbox'
expect "drives: C: is the home folder" 0 "Drives (automatic: C: is your home folder, the others are the file systems mounted now):
C:  fixed      ?         $HOME" -- "$emberbox" drives
expect "drives --json: the source and each drive" 0 '"automatic" "C:" "fixed" true null' \
  -- bash -c "'$emberbox' drives --json | jq -r '[.source, .drives[0].letter, .drives[0].type, .drives[0].present, .drives[0].bin_problem] | @json' | tr -d '[]' | tr ',' ' '"
expect "options on a fresh machine" 0 '{"AutoEmptyDays":null,"InsertContext":true,"InsertSendTo":true,"ShowIndicator":false,"ShredCount":3}' \
  -- "$emberbox" options --json
expect "reading the options made the settings key, empty" 0 "HKEY_CURRENT_USER\\SOFTWARE\\vantrel\\Tunewright\\Emberbox" \
  -- "$emberbox" reg query "$key"
expect "a count stored as text" 0 "" -- "$emberbox" reg set "$key" ShredCount --type sz --data 5
expect "... is not a count" 0 '{"AutoEmptyDays":null,"InsertContext":true,"InsertSendTo":true,"ShowIndicator":false,"ShredCount":3}' \
  -- "$emberbox" options --json
expect "passes outside 1 to 10 are refused" 2 "" -- "$emberbox" options --passes 11
expect "... and change nothing" 0 "    ShredCount    REG_SZ    5" -- bash -c "'$emberbox' reg query '$key' ShredCount | tail -1"
expect "applying writes all four" 0 '{"AutoEmptyDays":null,"InsertContext":true,"InsertSendTo":true,"ShowIndicator":true,"ShredCount":7}' \
  -- "$emberbox" options --passes 7 --progress on --json
expect "as DWORDs" 0 "    ShredCount    REG_DWORD    0x7" -- bash -c "'$emberbox' reg query '$key' ShredCount | tail -1"
expect "the context-menu switch writes the handler keys" 0 "    (Default)    REG_SZ    {8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}" \
  -- bash -c "'$emberbox' options --context-menu on >/dev/null && '$emberbox' reg query 'HKCR\\Folder\\ShellEx\\ContextMenuHandlers\\{8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}' | tail -1"
expect "... and off removes them" 1 "" -- bash -c "'$emberbox' options --context-menu off >/dev/null && '$emberbox' reg query 'HKCR\\*\\ShellEx\\ContextMenuHandlers\\{8A0FB33B-8F21-41AD-8DBA-3978A8F13EFD}' >/dev/null 2>&1"
expect "--send-to on while the bin is not registered: stored, and no shortcut made" 0 \
  '{"AutoEmptyDays":null,"InsertContext":false,"InsertSendTo":true,"ShowIndicator":true,"ShredCount":7}' -- "$emberbox" options --send-to on --json
expect "the options window needs a display" 1 "" -- env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$emberbox" options --window
expect "... and is no change of its own" 2 "" -- "$emberbox" options --window --passes 3
# On a display the window opens and waits for a person (here: until the timeout ends it).
expect "the options window opens on a display" 124 "" -- timeout 4 env QT_QPA_PLATFORM=offscreen "$emberbox" options --window
[ -z "$(find "$root" -name Emberbox.lnk)" ] || { echo "FAIL a shortcut to no bin"; failures=$((failures + 1)); }
expect "a bad DWORD is a usage error" 2 "" -- "$emberbox" reg set 'HKCU\Test' N --type dword --data 0x100000000
expect "a key without a root is a usage error" 2 "" -- "$emberbox" reg query 'Software\Test'

expect "an empty bin lists as []" 0 "[]" -- "$emberbox" list --json
expect "status ends its last line" 0 "1" -- bash -c "'$emberbox' status | tail -c 1 | wc -l"
[ -f "$HOME/EMBERIZE/info.shr" ] && [ -f "$HOME/EMBERIZE/desktop.ini" ] || {
  echo "FAIL listing did not prepare the bin folder"
  failures=$((failures + 1))
}
expect "an empty bin says so" 0 "" -- "$emberbox" list
grep -q "The bin is empty." "$root/stderr" || { echo "FAIL no 'The bin is empty.'"; failures=$((failures + 1)); }

head -c 1536 /dev/zero >"$HOME/EMBERIZE/C1.txt"
mkdir "$HOME/EMBERIZE/C2"
TZ=UTC touch -d '2026-03-04 05:06:08' "$HOME/EMBERIZE/C1.txt"
printf 'C:\\Docs\\notes.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Old\r\nC:\\EMBERIZE\\C2\r\nC:\\gone.txt\r\nC:\\EMBERIZE\\C3.txt\r\n' \
  >"$HOME/EMBERIZE/info.shr"
expect "listing as JSON" 0 "$(cat <<'JSON'
[
  {
    "name": "notes.txt",
    "original_path": "C:\\Docs\\notes.txt",
    "stored_path": "C:\\EMBERIZE\\C1.txt",
    "date_deleted": "2026-03-04T05:06:08",
    "type": "Plain text document",
    "size": 1536
  },
  {
    "name": "Old",
    "original_path": "C:\\Old",
    "stored_path": "C:\\EMBERIZE\\C2",
    "date_deleted": null,
    "type": "File Folder",
    "size": null
  }
]
JSON
)" -- bash -c "TZ=UTC '$emberbox' list --json | jq 'map(del(.shred_assurance))'"
# Each item says whether overwriting it in place is guaranteed, and why not; each drive the same.
expect "each item carries its shred assurance" 0 "true" \
  -- bash -c "'$emberbox' list --json | jq 'all(.[]; (.shred_assurance.guaranteed | type) == \"boolean\" and
    (.shred_assurance.reasons | type) == \"array\" and (.shred_assurance.guaranteed == (.shred_assurance.reasons == [])))'"
expect "status --json carries each drive's" 0 '["C:",true]' \
  -- bash -c "'$emberbox' status --json | jq -c '[.drives[0].drive, (.drives[0].guaranteed == (.drives[0].reasons == []))]'"
# Whatever this machine's disk is, the question says so exactly when the drive is not guaranteed.
c_guaranteed=$("$emberbox" status --json | jq '.drives[0].guaranteed')
expect "listing as a table" 0 "$(printf '%s\n' \
  '#  Name       Original location  Date Deleted    Type                     Size' \
  '1  notes.txt  C:\Docs\           03/04/26 05:06  Plain text document  2 KBytes' \
  '2  Old                                           File Folder')" -- env TZ=UTC LC_ALL=C "$emberbox" list

expect "shred: an item that is not there is told; the others are still asked for" 1 "" -- setsid -w "$emberbox" shred 1 nothing.txt
grep -q "'nothing.txt' is not in the bin" "$root/stderr" || { echo "FAIL no reason given"; failures=$((failures + 1)); }
expect "shred: without a terminal the answer is No" 1 "" -- setsid -w "$emberbox" shred notes.txt
[ -f "$HOME/EMBERIZE/C1.txt" ] || { echo "FAIL shred without --yes removed the file"; failures=$((failures + 1)); }
expect "shred --yes --verify by stored path" 0 "" -- "$emberbox" shred --yes --verify 'c:\emberize\c1.TXT'
[ ! -e "$HOME/EMBERIZE/C1.txt" ] || { echo "FAIL shred --yes left the file"; failures=$((failures + 1)); }
grep -q "^Read back the last pass of 1 file(s) from the device (" "$root/stderr" ||
  { echo "FAIL shred --verify did not tell its read-back: $(cat "$root/stderr")"; failures=$((failures + 1)); }
if [ "$c_guaranteed" = false ]; then
  grep -B1 -q "^Not guaranteed for 1 item(s): " "$root/stderr" && grep -q "^Overwriting may leave old data behind for 1 of 1 item(s):" "$root/stderr"
else
  ! grep -q "Not guaranteed" "$root/stderr"
fi || { echo "FAIL the question's assurance lines (C: guaranteed: $c_guaranteed): $(cat "$root/stderr")"; failures=$((failures + 1)); }
expect "what is left" 0 '["Old"]' -- bash -c "'$emberbox' list --json | jq -c 'map(.name)'"

printf 'stray' >"$HOME/EMBERIZE/stray.bin"
expect "empty: without a terminal the answer is No" 1 "" -- setsid -w "$emberbox" empty
# Answered No, a run with options changes nothing either: no settings value is stored behind one's back.
"$emberbox" reg delete "$key" ShowIndicator && "$emberbox" reg set "$key" ShredCount --type sz --data 5
for options in "--passes 2" "--fill 1" "--no-progress"; do
  expect "empty $options answered No" 1 "" -- setsid -w "$emberbox" empty $options
  expect "... leaves the settings as they were" 0 "    ShredCount    REG_SZ    5" -- bash -c \
    "'$emberbox' reg query '$key' | grep -E 'ShredCount|ShowIndicator'"
done
expect "empty --keep answered No" 1 "" -- setsid -w "$emberbox" empty --keep
grep -q "Nothing was overwritten." "$root/stderr" && ! grep -q "Overwrote" "$root/stderr" ||
  { echo "FAIL empty --keep answered No said: $(cat "$root/stderr")"; failures=$((failures + 1)); }
# Without --passes the stored count is taken as the run takes it: -1 is no pass, not 65,535 of them.
"$emberbox" reg set "$key" ShredCount --type dword --data 0xffffffff
expect "empty --keep with a stored count of -1" 0 "" -- "$emberbox" empty --yes --keep --fill 65 --no-progress
[ "$(cat "$HOME/EMBERIZE/stray.bin")" = stray ] || { echo "FAIL a stored count of -1 overwrote"; failures=$((failures + 1)); }
"$emberbox" reg set "$key" ShredCount --type dword --data 1
expect "empty --yes --passes 2 --verify shreds everything, listed or not" 0 "" -- "$emberbox" empty --yes --passes 2 --verify
grep -q "^Read back the last pass of 1 file(s) from the device (" "$root/stderr" ||
  { echo "FAIL empty --verify did not tell its read-back: $(cat "$root/stderr")"; failures=$((failures + 1)); }
[ "$(ls -A "$HOME/EMBERIZE")" = "$(printf 'desktop.ini\ninfo.shr')" ] && [ ! -s "$HOME/EMBERIZE/info.shr" ] || {
  echo "FAIL empty left: $(ls -A "$HOME/EMBERIZE")"
  failures=$((failures + 1))
}
expect "an empty bin has nothing to empty" 0 "" -- "$emberbox" empty --yes

# A binned folder holding a file beyond the host's path limit, which no call by path reaches: nothing of
# it is deleted unwritten, the run says why, and the count tells the truth.
mkdir "$HOME/EMBERIZE/C5"
(cd "$HOME/EMBERIZE/C5" && for _ in $(seq 24); do mkdir "$(printf 'd%.0s' $(seq 200))" && cd d* || exit 1; done &&
  printf secret >deep.txt)
printf 'x' >"$HOME/EMBERIZE/C6.txt"
expect "empty: a folder the run cannot see whole stays in the bin" 1 "" -- "$emberbox" empty --yes
grep -qF 'c:\EMBERIZE\C5: The file cannot be accessed by the system.' "$root/stderr" &&
  grep -q "Shredded 1 of 2 item(s)." "$root/stderr" ||
  { echo "FAIL empty did not tell what it left: $(cat "$root/stderr")"; failures=$((failures + 1)); }
[ "$(find "$HOME/EMBERIZE/C5" -name deep.txt -execdir cat {} \;)" = secret ] && [ ! -e "$HOME/EMBERIZE/C6.txt" ] ||
  { echo "FAIL the folder was not kept whole, or the file not shredded"; failures=$((failures + 1)); }
rm -rf "$HOME/EMBERIZE/C5"

printf 'draft' >"$HOME/draft.txt"
expect "send: each path that cannot be sent is told; the others are still sent" 1 "" \
  -- "$emberbox" send /etc/hostname "$HOME/draft.txt" "$HOME/missing.txt"
grep -q "/etc/hostname: .*lies outside every drive" "$root/stderr" && grep -q "missing.txt: no such file or folder" "$root/stderr" ||
  { echo "FAIL the bad paths were not told: $(cat "$root/stderr")"; failures=$((failures + 1)); }
[ ! -e "$HOME/draft.txt" ] && [ "$(cat "$HOME/EMBERIZE/C1.txt")" = draft ] || { echo "FAIL send did not move draft.txt to C1.txt"; failures=$((failures + 1)); }
expect "... with its pair" 0 "$(printf 'C:\\draft.txt\r\nC:\\EMBERIZE\\C1.txt\r')" -- cat "$HOME/EMBERIZE/info.shr"
expect "... and the list shows it" 0 '"C:\\draft.txt"' -- bash -c "'$emberbox' list --json | grep -o '\"C:\\\\\\\\draft.txt\"'"
expect "status" 0 '{"empty":false,"items":1,"icon":null}' -- bash -c "'$emberbox' status --json | jq -c 'del(.drives, .library)'"

printf 'newer' >"$HOME/draft.txt"
expect "restore --dry-run tells and changes nothing" 0 "draft.txt: would stay in the bin: a file is in the way at C:\\draft.txt (--replace replaces it)" \
  -- "$emberbox" restore draft.txt --dry-run
expect "restore without a terminal keeps the file in the way" 1 "" -- setsid -w "$emberbox" restore 1
grep -q "kept in the bin: a file is in the way" "$root/stderr" || { echo "FAIL no outcome given"; failures=$((failures + 1)); }
[ "$(cat "$HOME/draft.txt")" = newer ] || { echo "FAIL the file in the way was touched"; failures=$((failures + 1)); }
expect "restore --replace" 0 "restored: draft.txt -> C:\\draft.txt" -- "$emberbox" restore 1 --replace
[ "$(cat "$HOME/draft.txt")" = draft ] || { echo "FAIL --replace did not restore"; failures=$((failures + 1)); }
expect "list --all shows what no index records" 0 "-  stray.bin  (not in the index)" -- bash -c \
  "printf x >'$HOME/EMBERIZE/stray.bin'; '$emberbox' list --all | grep stray | sed 's/ *Date.*//; s/  [0-9].*//; s/ *\$//'"

# What a drag out cut short (its process gone) left staged is put back with its pair; the staging
# folder itself is never an item.
mkdir -p "$HOME/EMBERIZE/DragOut/C9.txt"
printf staged >"$HOME/EMBERIZE/DragOut/C9.txt/left.txt"
printf 'C:\\Work\\left.txt' >"$HOME/EMBERIZE/DragOut/C9.txt.from"
expect "list puts back a cut-short drag's item and never lists its folder" 0 "left.txt C:\\Work\\left.txt" -- bash -c \
  "'$emberbox' list --all --json | jq -r '.[] | select(.name == \"left.txt\" or (.stored_path | test(\"DragOut\"))) | .name + \" \" + .original_path'"
[ ! -e "$HOME/EMBERIZE/DragOut" ] || { echo "FAIL the staging folder is left"; failures=$((failures + 1)); }

expect "restore --to a bin folder is refused" 2 "" -- "$emberbox" restore 1 --to "$HOME/EMBERIZE"

# A pair that names a file outside the bin folder (an index written by other hands) is no item.
printf 'precious' >"$HOME/precious.txt"
printf 'C:\\x.txt\r\nC:\\precious.txt\r\n' >>"$HOME/EMBERIZE/info.shr"
expect "a pair naming a file outside the bin is not listed" 0 "0" -- bash -c "'$emberbox' list --json | grep -c precious || true"
expect "... nor shredded" 1 "" -- "$emberbox" shred 'C:\precious.txt' --yes
expect "... nor restored" 1 "" -- "$emberbox" restore x.txt --replace
expect "... nor touched by emptying the bin" 0 "" -- "$emberbox" empty --yes
[ "$(cat "$HOME/precious.txt")" = precious ] || { echo "FAIL a file outside the bin was touched"; failures=$((failures + 1)); }

# Names Windows cannot hold: sent, listed and restored under the host's own names, byte for byte.
mkdir "$HOME/odd"
for name in 'q?.txt' 'a: b' 'trailing.' $'\xff\xfe.bin'; do printf '%s' "$name" >"$HOME/odd/$name"; done
printf 'notes' >"$HOME/meeting: notes.txt"
printf 'latin-1' >"$HOME/"$'caf\xe9.txt'
# Each entry's name (in hex) and content.
entries() { (cd "$1" && for f in *; do printf '%s=%s\n' "$(printf %s "$f" | od -An -tx1 | tr -d ' \n')" "$(cat "$f")"; done); }
before=$(entries "$HOME/odd")
expect "send: names Windows cannot hold are sent" 0 "" -- "$emberbox" send "$HOME/odd" "$HOME/meeting: notes.txt" "$HOME/"$'caf\xe9.txt'
[ ! -e "$HOME/odd" ] && [ ! -e "$HOME/meeting: notes.txt" ] || { echo "FAIL odd names were not sent"; failures=$((failures + 1)); }
expect "list shows the host's names (JSON: a name that is no UTF-8 in its Windows form)" 0 "$(printf '    %s\n' \
  '"name": "caf'$'\xef\x83\xa9''.txt",' '"original_path": "C:\\caf'$'\xef\x83\xa9''.txt",' \
  '"name": "meeting: notes.txt",' '"original_path": "C:\\meeting: notes.txt",' \
  '"name": "odd",' '"original_path": "C:\\odd",')" \
  -- bash -c "'$emberbox' list --json | grep -E '^    \"(name|original_path)\"'"
expect "... and so does the table" 0 "1" -- bash -c "'$emberbox' list | grep -c '^ *[0-9]  meeting: notes.txt  C:.  '"
expect "restore by the host's name" 0 "restored: meeting: notes.txt -> C:\\meeting: notes.txt" -- "$emberbox" restore "meeting: notes.txt"
expect "... also when it is no UTF-8" 0 "restored: "$'caf\xe9.txt'" -> C:\\"$'caf\xe9.txt' -- "$emberbox" restore $'caf\xe9.txt'
expect "... and a folder of odd names" 0 "restored: odd -> C:\\odd" -- "$emberbox" restore odd
[ "$(entries "$HOME/odd")" = "$before" ] && [ "$(cat "$HOME/meeting: notes.txt")" = notes ] && [ "$(cat "$HOME/"$'caf\xe9.txt')" = latin-1 ] ||
  { echo "FAIL not restored to the same host names: $(entries "$HOME/odd")"; failures=$((failures + 1)); }

# A link is sent as itself: its target, outside the bin, is never moved, opened or shredded.
printf 'keep' >"$HOME/target.txt"
touch -d '2020-01-02 03:04:05' "$HOME/target.txt"
ln -s target.txt "$HOME/link"
expect "send LINK on a fixed drive sends the link" 0 "" -- "$emberbox" send "$HOME/link"
[ ! -L "$HOME/link" ] && [ "$(find "$HOME/EMBERIZE" -maxdepth 1 -type l -lname target.txt | wc -l)" = 1 ] &&
  [ "$(cat "$HOME/target.txt")" = keep ] && [ "$(stat -c %Y "$HOME/target.txt")" = "$(date -d '2020-01-02 03:04:05' +%s)" ] ||
  { echo "FAIL the link's target was touched, or the link not sent"; failures=$((failures + 1)); }
mkdir "$root/stick"
printf 'keep' >"$root/stick/target.txt"
ln -s target.txt "$root/stick/link"
expect "send LINK on a removable drive deletes the link" 0 "" \
  -- env EMBERBOX_DRIVES="C: $HOME fixed;E: $root/stick removable" "$emberbox" send --yes "$root/stick/link"
[ ! -L "$root/stick/link" ] && [ "$(cat "$root/stick/target.txt")" = keep ] ||
  { echo "FAIL the link's target was shredded, or the link kept"; failures=$((failures + 1)); }

# A bin folder that may not be used takes nothing, and each item not sent says why.
mkdir -p "$root/d/EMBERIZE-elsewhere"
ln -s EMBERIZE-elsewhere "$root/d/EMBERIZE"
printf 'x' >"$root/d/x.txt"
expect "a send to a bin folder that is a link moves nothing" 1 "" \
  -- env EMBERBOX_DRIVES="C: $HOME fixed;D: $root/d fixed" "$emberbox" send "$root/d/x.txt"
grep -qxF "not sent: $root/d/x.txt: the bin folder of D: ($root/d/EMBERIZE) is a link" "$root/stderr" &&
  [ -e "$root/d/x.txt" ] && [ -z "$(ls "$root/d/EMBERIZE-elsewhere")" ] ||
  { echo "FAIL: $(cat "$root/stderr")"; failures=$((failures + 1)); }
expect "... and an item on a drive without a bin, not agreed to, says so" 1 "" \
  -- env EMBERBOX_DRIVES="C: $HOME fixed;E: $root/d removable" "$emberbox" send "$root/d/x.txt"
grep -qF "not sent: $root/d/x.txt: drive E: is removable and has no bin" "$root/stderr" ||
  { echo "FAIL: $(cat "$root/stderr")"; failures=$((failures + 1)); }

# Of many items of one folder, what stays is told once each, and only what stays (the folder is read once):
# here the one whose path, D:\sub\nnn..., has 259 characters, one more than a move into the bin takes.
mkdir -p "$root/m/sub"
long=$(printf 'n%.0s' $(seq 1 252))
for name in a1 a2 a3 a4 "$long"; do printf 'x' >"$root/m/sub/$name"; done
expect "a send of many items of one folder tells the one that stays" 1 "" \
  -- env EMBERBOX_DRIVES="C: $HOME fixed;D: $root/m fixed" "$emberbox" send "$root/m/sub/"*
[ "$(grep -c '^not sent: ' "$root/stderr")" = 1 ] &&
  grep -qxF "not sent: $root/m/sub/$long: its path is too long for the bin" "$root/stderr" &&
  [ "$(ls "$root/m/sub")" = "$long" ] ||
  { echo "FAIL: $(cat "$root/stderr"); left: $(ls "$root/m/sub")"; failures=$((failures + 1)); }

expect "an unknown command is a usage error" 2 "" -- "$emberbox" lsit
grep -q "Did you mean 'list'?" "$root/stderr" || { echo "FAIL no suggestion"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
