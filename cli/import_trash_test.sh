#!/usr/bin/env bash
# emberbox import-trash end to end, in a temporary machine with a temporary home trash and drive
# trashes (a stand-in mount table names their top folders): items move into the bin of their first
# drive with their first place and date, can be restored there, and the trash's own files stay
# consistent; what cannot be imported stays where it is and is told.
#   import_trash_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$(readlink -f "$1")
root=$(mktemp -d)
shm=""
trap 'rm -rf "$root" ${shm:+"$shm"}' EXIT
export HOME=$root/home EMBERBOX_HOME=$root/machine XDG_DATA_HOME=$root/home/.local/share
export EMBERBOX_MOUNTS=$root/mounts
unset EMBERBOX_DRIVES XDG_CONFIG_HOME
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
uid=$(id -u)
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }

trash=$XDG_DATA_HOME/Trash
usb="$root/my usb"
mkdir -p "$HOME/Docs" "$trash/files" "$trash/info" "$usb/.Trash-$uid/files" "$usb/.Trash-$uid/info" \
  "$usb/.Trash/$uid/files" "$usb/.Trash/$uid/info" "$root/stick/.Trash-$uid/files" "$root/stick/.Trash-$uid/info"
export EMBERBOX_DRIVES="C: $HOME fixed;D: $usb fixed;R: $root/stick removable"
printf 'proc /proc proc rw 0 0\n/dev/sdb1 %s vfat rw 0 0\n/dev/sdc1 %s vfat rw 0 0\n' \
  "$(sed 's/ /\\040/g' <<<"$usb")" "$root/stick" >"$EMBERBOX_MOUNTS"

# put TRASH NAME PATH DATE [CONTENT]: a trashed file and its .trashinfo, as a trash program writes them.
put() {
  printf '%s' "${5:-x}" >"$1/files/$2"
  printf '[Trash Info]\nPath=%s\nDeletionDate=%s\n' "$3" "$4" >"$1/info/$2.trashinfo"
}
put "$trash" report.txt "$HOME/Docs/report%20v2.txt" 2026-03-04T05:06:08 report
put "$trash" broken.txt "$HOME/Docs/broken.txt" 2026-02-30T00:00:00
put "$trash" outside.txt /nowhere/outside.txt 2026-03-04T05:06:08
echo x >"$trash/files/noinfo.txt"
mkdir "$trash/files/Old Photos"
echo jpg >"$trash/files/Old Photos/a.jpg"
printf '[Trash Info]\nPath=%s\nDeletionDate=2026-01-02T03:04:06\n' "$HOME/Old%20Photos" >"$trash/info/Old Photos.trashinfo"
printf '4 1700000000 Old%%20Photos\n9 1700000001 Kept\n' >"$trash/directorysizes"
put "$usb/.Trash-$uid" song.mp3 Music/song.mp3 2026-05-06T07:08:10 tune
put "$usb/.Trash/$uid" shared.txt shared.txt 2026-05-06T07:08:10  # .Trash without its sticky bit: not a trash
put "$root/stick/.Trash-$uid" usb.txt usb.txt 2026-05-06T07:08:10

"$emberbox" import-trash "$HOME/Docs/report v2.txt" >"$root/out" 2>&1 && ok "import by original path" || fail "import: $(cat "$root/out")"
got=$("$emberbox" list --json)
grep -qF '"original_path": "C:\\Docs\\report v2.txt",' <<<"$got" && grep -qF '"date_deleted": "2026-03-04T05:06:08",' <<<"$got" &&
  grep -qF '"size": 6' <<<"$got" && ok "the bin lists it with its first place and date" || fail "list: $got"
[ ! -e "$trash/files/report.txt" ] && [ ! -e "$trash/info/report.txt.trashinfo" ] && ok "its file and .trashinfo left the trash" ||
  fail "trash after import: $(ls -R "$trash")"
"$emberbox" restore 1 >"$root/out" 2>&1
[ "$(cat "$HOME/Docs/report v2.txt" 2>/dev/null)" = report ] && ok "restore puts it where it was first" || fail "restore: $(cat "$root/out")"

"$emberbox" import-trash >"$root/out" 2>"$root/err" && fail "import of all succeeded with items left" || ok "import of all: status 1, items left"
for message in "broken.txt (in $trash): its .trashinfo is broken: its DeletionDate is not a date" "noinfo.txt (in $trash): it has no .trashinfo" \
  "outside.txt (in $trash): its original place /nowhere/outside.txt is on no drive" \
  "usb.txt (in $root/stick/.Trash-$uid): its original drive R: is a removable drive, which has no bin" "4 item(s) left in the trash."; do
  grep -qF "$message" "$root/err" && ok "told: $message" || fail "not told: $message in $(cat "$root/err")"
done
for left in "$trash/files/broken.txt" "$trash/info/broken.txt.trashinfo" "$trash/files/noinfo.txt" "$trash/files/outside.txt" \
  "$trash/info/outside.txt.trashinfo" "$root/stick/.Trash-$uid/files/usb.txt" "$usb/.Trash/$uid/files/shared.txt"; do
  [ -e "$left" ] || fail "not left where it was: $left"
done
[ "$(cat "$usb/EMBERIZE/D1.mp3" 2>/dev/null)" = tune ] && grep -qF 'D:\Music\song.mp3' "$usb/EMBERIZE/info.shr" &&
  ok "a drive's trash goes into that drive's bin, its path relative to the drive's top" || fail "drive trash: $(ls -R "$usb")"
[ "$(cat "$trash/directorysizes")" = "9 1700000001 Kept" ] && [ "$(cat "$HOME/EMBERIZE/C1/a.jpg")" = jpg ] &&
  ok "a folder is imported and its directorysizes line goes" || fail "directorysizes: $(cat "$trash/directorysizes")"

# Nothing is copied across file systems: a bin on another one refuses the item.
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$root")" ]; then
  shm=$(mktemp -d /dev/shm/emberbox-test-XXXXXX)
  export EMBERBOX_DRIVES="C: $HOME fixed;S: $shm fixed"
  put "$trash" far.txt "$shm/far.txt" 2026-05-06T07:08:10
  "$emberbox" import-trash far.txt >"$root/out" 2>&1
  grep -q "far.txt (in $trash): it lies on another file system than the bin S:.EMBERIZE, and nothing is copied" "$root/out" &&
    [ -e "$trash/files/far.txt" ] && [ -e "$trash/info/far.txt.trashinfo" ] && ok "another file system: refused, left" ||
    fail "cross file system: $(cat "$root/out")"
  rm -f "$trash/files/far.txt" "$trash/info/far.txt.trashinfo"
  export EMBERBOX_DRIVES="C: $HOME fixed;D: $usb fixed;R: $root/stick removable"
else
  echo "skip no second file system at /dev/shm for the cross-file-system case"
fi

# A name Windows cannot hold comes back as it was.
put "$trash" odd "$HOME/Docs/what%3F%20now%3A.txt" 2026-05-06T07:08:10 odd
"$emberbox" import-trash odd >"$root/out" 2>&1 && "$emberbox" restore 'what? now:.txt' >>"$root/out" 2>&1
[ "$(cat "$HOME/Docs/what? now:.txt" 2>/dev/null)" = odd ] && ok "a name with ? and : is restored as it was" || fail "odd name: $(cat "$root/out")"

"$emberbox" import-trash nothing-such >"$root/out" 2>&1
[ $? = 1 ] && grep -q "nothing-such: not in the trash" "$root/out" && ok "an unknown item is told" || fail "unknown: $(cat "$root/out")"

# A .trashinfo that is no plain file is never opened as one: a FIFO, which nothing writes to, would
# hold the command up for ever. Each is told and left; the other items still move. A relative Path
# in the home trash is relative to $XDG_DATA_HOME, which holds that trash.
mkfifo "$trash/info/fifo.txt.trashinfo"
echo fifo >"$trash/files/fifo.txt"
put "$trash" linked.txt /elsewhere 2026-05-06T07:08:10
ln -sf "$trash/info/broken.txt.trashinfo" "$trash/info/linked.txt.trashinfo"
put "$trash" rel.txt Docs/rel%20note.txt 2026-05-06T07:08:10 rel
mkdir -p "$XDG_DATA_HOME/Docs"
timeout 30 "$emberbox" import-trash fifo.txt linked.txt rel.txt >"$root/out" 2>&1
status=$?
if [ $status = 124 ]; then
  fail "import-trash hung on a FIFO planted as a .trashinfo"
else
  [ $status = 1 ] && ok "items whose .trashinfo is no file: status 1" || fail "status $status: $(cat "$root/out")"
  for message in "fifo.txt (in $trash): its .trashinfo cannot be read: it is a FIFO, not a file; left in the trash" \
    "linked.txt (in $trash): its .trashinfo cannot be read: it is a link, not a file; left in the trash"; do
    grep -qF "$message" "$root/out" && ok "told: $message" || fail "not told: $message in $(cat "$root/out")"
  done
  [ -p "$trash/info/fifo.txt.trashinfo" ] && [ -e "$trash/files/fifo.txt" ] && [ -e "$trash/files/linked.txt" ] &&
    ok "they stay in the trash" || fail "not left: $(ls -l "$trash/files" "$trash/info")"
  "$emberbox" restore 'rel note.txt' >>"$root/out" 2>&1
  [ "$(cat "$XDG_DATA_HOME/Docs/rel note.txt" 2>/dev/null)" = rel ] && ok "a relative Path in the home trash: from \$XDG_DATA_HOME" ||
    fail "relative in the home trash: $(cat "$root/out")"
fi
rm -f "$trash/info/fifo.txt.trashinfo" "$trash/files/fifo.txt" "$trash/info/linked.txt.trashinfo" "$trash/files/linked.txt"

# A drive's trash: relative to the drive's top, in .Trash/UID (sticky .Trash) as in .Trash-UID; an
# absolute Path there may not lead off its drive (a stick from elsewhere naming ~/.bashrc).
disk=$root/disk
mkdir -p "$disk/.Trash/$uid/files" "$disk/.Trash/$uid/info" "$disk/Notes"
chmod 1777 "$disk/.Trash"
export EMBERBOX_DRIVES="C: $HOME fixed;D: $usb fixed;E: $disk fixed"
printf '/dev/sdd1 %s ext4 rw 0 0\n' "$disk" >>"$EMBERBOX_MOUNTS"
put "$disk/.Trash/$uid" n.txt Notes/n.txt 2026-05-06T07:08:10 note
put "$usb/.Trash-$uid" planted.txt "$HOME/.bashrc" 2026-05-06T07:08:10 planted
put "$usb/.Trash-$uid" own.txt "$usb/own.txt" 2026-05-06T07:08:10 own
"$emberbox" import-trash n.txt planted.txt own.txt >"$root/out" 2>&1
[ $? = 1 ] && grep -qF "planted.txt (in $usb/.Trash-$uid): its Path $HOME/.bashrc is absolute and outside the drive of its trash ($usb)" "$root/out" &&
  [ -e "$usb/.Trash-$uid/files/planted.txt" ] && [ ! -e "$HOME/.bashrc" ] && ok "an absolute Path off its drive: refused, left" ||
  fail "planted: $(cat "$root/out")"
"$emberbox" restore n.txt own.txt >>"$root/out" 2>&1
[ "$(cat "$disk/Notes/n.txt" 2>/dev/null)" = note ] && [ "$(cat "$usb/own.txt" 2>/dev/null)" = own ] &&
  ok "a drive's .Trash/UID relative to its top; an absolute Path within the drive" || fail "drive trashes: $(cat "$root/out")"
rm -f "$usb/.Trash-$uid/files/planted.txt" "$usb/.Trash-$uid/info/planted.txt.trashinfo"
export EMBERBOX_DRIVES="C: $HOME fixed;D: $usb fixed;R: $root/stick removable"

# The trash's own tools agree with what is left.
if command -v trash-put >/dev/null && command -v trash-list >/dev/null; then
  echo fresh >"$HOME/Docs/fresh.txt"
  trash-put "$HOME/Docs/fresh.txt"
  [ -e "$trash/info/fresh.txt.trashinfo" ] || fail "trash-put did not use the home trash"
  "$emberbox" import-trash fresh.txt >"$root/out" 2>&1 || fail "import of trash-put's item: $(cat "$root/out")"
  "$emberbox" restore fresh.txt >/dev/null 2>&1
  [ "$(cat "$HOME/Docs/fresh.txt" 2>/dev/null)" = fresh ] && ok "trash-put's item imported and restored" || fail "fresh.txt not restored"
  listed=$(trash-list 2>/dev/null | grep -F -e "$HOME" -e /nowhere | sed 's/^[^ ]* [^ ]* //' | LC_ALL=C sort | tr '\n' '|')
  [ "$listed" = "/nowhere/outside.txt|$HOME/Docs/broken.txt|" ] && ok "trash-list lists what is left" || fail "trash-list: $listed"
else
  echo "skip trash-cli is not installed: trash-list is not compared"
fi
if gio list trash:// >/dev/null 2>&1; then
  echo "note gio's trash is the session's own, not this test's; not compared"
else
  echo "skip gio cannot list trash:// here (no gvfs)"
fi

[ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" -eq 0 ]
