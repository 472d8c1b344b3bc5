#!/usr/bin/env bash
# emberbox integrate end to end, in a temporary machine with temporary XDG folders: what each file
# manager gets is valid for its format, the user's own Thunar actions and files are kept byte for byte,
# on twice installs once, off removes only what on wrote, and status tells the truth.
#   integrate_test.sh PATH/TO/emberbox
set -uo pipefail
emberbox=$(readlink -f "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home EMBERBOX_HOME=$root/machine XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
unset EMBERBOX_DRIVES TERMINAL
# The machine's own mounts stay out of the test: a kernel without mounts (only C:, the home).
export EMBERBOX_TEST_SYSROOT=${TMPDIR:-/tmp}/emberbox-no-mounts-$$
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Thunar"
# The desktop launcher and its two pictures come along where the explorer is built.
all=4 listed=4
[ -x "$(dirname "$emberbox")/../explorer/emberbox-explorer" ] && all=7 listed=8
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }

script="$XDG_DATA_HOME/nautilus/scripts/Send to Emberbox"
service="$XDG_DATA_HOME/kio/servicemenus/emberbox-send.desktop"
entry="$XDG_DATA_HOME/applications/emberbox.desktop"
uca="$XDG_CONFIG_HOME/Thunar/uca.xml"

# The user's own actions, with what a careless editor would lose: comments, an entity, a CDATA
# section, escaped text, unicode, their own layout.
cat >"$uca" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE actions [
  <!ENTITY editor "gedit">
]>
<!-- my actions; <action> in a comment is no action -->
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Terminal öffnen — ✓</name>
	<unique-id>1700000000000000-1</unique-id>
	<command>exo-open --working-directory %f &amp;&amp; echo "&lt;done&gt;"</command>
	<description><![CDATA[Opens <a> terminal & more]]></description>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
  <action><unique-id>mine-2</unique-id><name>Edit</name><command>&editor; %f</command><patterns>*.txt</patterns><text-files/></action>
</actions>
XML
cp "$uca" "$root/uca.before"

status=$("$emberbox" integrate status)
[ "$(grep -c ': not installed (' <<<"$status")" = "$listed" ] && ok "status before: nothing installed" || fail "status before: $status"

"$emberbox" integrate on >"$root/out" 2>&1 && ok "on" || fail "on: $(cat "$root/out")"
[ -x "$script" ] && [ -x "$service" ] && [ -f "$entry" ] && ok "the files are there, the script and the menu executable" ||
  fail "files: $(ls -lR "$XDG_DATA_HOME")"
self=$(readlink -f "$emberbox")
grep -qF "exec $self send --terminal -- \"\$@\"" "$script" && ok "the script runs this emberbox by its absolute path" ||
  fail "script: $(cat "$script")"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$root/out" 2>&1 && [ ! -s "$root/out" ] && ok "the application entry validates" ||
    fail "desktop-file-validate: $(cat "$root/out")"
  # A service menu is KDE's own type of desktop file: the validator knows only the Application type's
  # keys, and nothing else of it may be wrong (groups, the action's Exec quoting).
  desktop-file-validate "$service" 2>&1 | grep -v -e 'required key "Name" in group "Desktop Entry"' \
    -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
    -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"' >"$root/out"
  [ ! -s "$root/out" ] && ok "the service menu validates but for its KDE type" || fail "service menu: $(cat "$root/out")"
else
  echo "skip desktop-file-validate is not installed (package desktop-file-utils)"
fi

if command -v xmllint >/dev/null; then
  xmllint --noout "$uca" 2>"$root/out" && ok "uca.xml is well-formed XML" || fail "xmllint: $(cat "$root/out")"
  actions=$(xmllint --xpath 'count(/actions/action)' "$uca")
  [ "$actions" = 3 ] && ok "uca.xml has the user's two actions and ours" || fail "actions: $actions"
  ours=$(xmllint --xpath 'string(/actions/action[unique-id="emberbox-send-to-emberbox"]/command)' "$uca")
  [ "$ours" = "$self send --terminal -- %F" ] && ok "... which runs this emberbox" || fail "command: $ours"
else
  echo "skip xmllint is not installed (package libxml2-utils)"
fi
head -c "$(($(stat -c %s "$root/uca.before") - 11))" "$root/uca.before" >"$root/prefix"
cmp -s "$root/prefix" <(head -c "$(stat -c %s "$root/prefix")" "$uca") && ok "the user's actions kept byte for byte" ||
  fail "uca.xml changed: $(diff "$root/uca.before" "$uca")"

cp "$uca" "$root/uca.once"
sums=$(md5sum "$script" "$service" "$entry" "$HOME"/Desktop/* 2>/dev/null)
"$emberbox" integrate on >"$root/out" 2>&1 || fail "on again: $(cat "$root/out")"
[ "$(grep -c 'already installed' "$root/out")" = "$all" ] && cmp -s "$uca" "$root/uca.once" && [ "$sums" = "$(md5sum "$script" "$service" "$entry" "$HOME"/Desktop/* 2>/dev/null)" ] &&
  ok "on twice installs once" || fail "on twice: $(cat "$root/out"); $(diff "$root/uca.once" "$uca")"
status=$("$emberbox" integrate status)
[ "$(grep -c ': installed (' <<<"$status")" = "$all" ] && ! grep -q "out of date" <<<"$status" && ok "status: all installed" ||
  fail "status: $status"
# Another emberbox (moved, or a second build) sees that the menus run the first one.
mkdir "$root/other"
cp "$emberbox" "$root/other/emberbox"
[ "$("$root/other/emberbox" integrate status | grep -c "installed (.*out of date")" = 4 ] &&
  ok "status from another emberbox: out of date" || fail "other: $("$root/other/emberbox" integrate status)"

# The script as Nautilus runs it: in the current folder, with the selected names as arguments, one of
# them looking like an option.
mkdir -p "$HOME/Docs"
echo a >"$HOME/Docs/-rf.txt"
echo b >"$HOME/Docs/b c.txt"
(cd "$HOME/Docs" && "$script" -rf.txt "b c.txt") >"$root/out" 2>&1
[ ! -e "$HOME/Docs/-rf.txt" ] && [ ! -e "$HOME/Docs/b c.txt" ] && [ "$(ls "$HOME/EMBERIZE" | grep -c '^C[0-9]*\.txt$')" = 2 ] &&
  ok "the script sends the selection into the bin" || fail "script send: $(cat "$root/out"); $(ls -a "$HOME/Docs")"

# From a file manager there is no terminal: a send with a question is run in a terminal window; one
# without runs at once. The stand-in emulator records what it was asked to run and runs it with no one
# to answer, so the question gets its safe answer No.
cat >"$root/fake-terminal" <<EOF2
#!/bin/sh
echo "\$@" >>"$root/terminal.log"
shift
exec "\$@" </dev/null
EOF2
chmod +x "$root/fake-terminal"
mkdir -p "$root/stick"
echo keep >"$root/stick/usb.txt"
echo gone >"$HOME/fixed.txt"
export EMBERBOX_DRIVES="C: $HOME fixed;R: $root/stick removable"
TERMINAL=$root/fake-terminal setsid -w "$emberbox" send --terminal -- "$HOME/fixed.txt" >/dev/null 2>&1
[ ! -e "$root/terminal.log" ] && [ ! -e "$HOME/fixed.txt" ] && ok "no question: sent at once, no window" ||
  fail "fixed send: $(cat "$root/terminal.log" 2>/dev/null)"
(cd "$root/stick" && TERMINAL=$root/fake-terminal setsid -w "$emberbox" send --terminal -- usb.txt >"$root/out" 2>&1)
grep -qF -- "-e /bin/sh -c" "$root/terminal.log" && grep -qF -- "$self send -- $root/stick/usb.txt" "$root/terminal.log" &&
  [ "$(cat "$root/stick/usb.txt")" = keep ] && ok "a question: asked in a terminal window; nobody answers, nothing shredded" ||
  fail "terminal: $(cat "$root/terminal.log" 2>/dev/null) / $(cat "$root/out")"
TERMINAL= setsid -w env PATH=/nonexistent "$emberbox" send --terminal -- "$root/stick/usb.txt" >"$root/out" 2>&1
grep -q "no terminal emulator was found" "$root/out" && [ "$(cat "$root/stick/usb.txt")" = keep ] &&
  ok "no emulator: told, and the safe answer No" || fail "no emulator: $(cat "$root/out")"
rm -f "$root/terminal.log"
TERMINAL=$root/fake-terminal setsid -w "$emberbox" send --terminal -- >/dev/null 2>&1
grep -qF -- "$self list" "$root/terminal.log" && ok "the application entry opened alone shows the bin in a window" ||
  fail "entry alone: $(cat "$root/terminal.log" 2>/dev/null)"
unset EMBERBOX_DRIVES

# The bin on the desktop: a launcher that opens the bin's window and takes drops, whose icon follows
# the bin whichever process sends, restores or empties.
launcher=$HOME/Desktop/Emberbox.desktop
icon() { sed -n 's/^Icon=//p' "$launcher"; }
if [ "$all" = 7 ]; then
  [ -x "$launcher" ] && ok "the launcher is on the desktop, executable" || fail "launcher: $(ls -l "$HOME/Desktop")"
  grep -qE '^Exec=env EMBERBOX_HOME=[^ ]+ /[^ ]+/emberbox-explorer --bin %F$' "$launcher" &&
    ok "... opening the bin's window of this machine, drops following" || fail "Exec: $(grep Exec "$launcher")"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$launcher" >"$root/out" 2>&1 && [ ! -s "$root/out" ] && ok "the launcher validates" ||
      fail "desktop-file-validate: $(cat "$root/out")"
  fi
  pictures=$XDG_DATA_HOME/icons/hicolor/scalable/apps
  { ! command -v xmllint >/dev/null || xmllint --noout "$pictures/emberbox-empty.svg" "$pictures/emberbox-full.svg"; } &&
    [ -s "$pictures/emberbox-full.svg" ] && ok "its two pictures are in the user's icon theme" || fail "pictures: $(ls "$pictures")"
  "$emberbox" register >/dev/null 2>&1 || fail "register"
  "$emberbox" empty --yes >/dev/null 2>&1
  [ "$(icon)" = emberbox-empty ] && ok "empty bin: the empty picture" || fail "after empty: $(icon)"
  echo one >"$HOME/one.txt"
  "$emberbox" send --yes "$HOME/one.txt" >/dev/null 2>&1
  [ "$(icon)" = emberbox-full ] && ok "a send from another process: the full picture" || fail "after send: $(icon)"
  "$emberbox" restore one.txt >/dev/null 2>&1
  [ -e "$HOME/one.txt" ] && [ "$(icon)" = emberbox-empty ] && ok "a restore: empty again" || fail "after restore: $(icon)"
  "$emberbox" send --yes "$HOME/one.txt" >/dev/null 2>&1
  [ "$(icon)" = emberbox-full ] || fail "second send: $(icon)"
  # A bin of another machine (a test's, say) never touches this machine's launcher.
  mkdir -p "$root/drive2"
  echo two >"$root/drive2/two.txt"
  sum=$(md5sum <"$launcher")
  other() { EMBERBOX_HOME=$root/machine2 EMBERBOX_DRIVES="C: $root/drive2 fixed" "$emberbox" "$@" >/dev/null 2>&1; }
  other register
  other send --yes "$root/drive2/two.txt"
  other empty --yes
  [ "$sum" = "$(md5sum <"$launcher")" ] && ok "another machine's bin leaves the launcher alone" || fail "machine2 touched it"
  "$emberbox" empty --yes >/dev/null 2>&1
  [ "$(icon)" = emberbox-empty ] && ok "emberbox empty: the empty picture" || fail "after empty: $(icon)"
  [ -x "$launcher" ] && desktop-file-validate "$launcher" >/dev/null 2>&1 && ok "rewritten, still executable and valid" ||
    fail "rewritten launcher: $(ls -l "$launcher")"
fi

# The panel icon at login, only with --tray; off takes it away.
autostart=$XDG_CONFIG_HOME/autostart/emberbox-tray.desktop
if [ "$all" = 7 ]; then
  [ ! -e "$autostart" ] && "$emberbox" integrate on --tray >/dev/null 2>&1 && [ -f "$autostart" ] &&
    grep -qE '^Exec=env EMBERBOX_HOME=[^ ]+ /[^ ]+/emberbox-explorer --tray$' "$autostart" &&
    desktop-file-validate "$autostart" >/dev/null 2>&1 && ok "on --tray adds the panel icon to the autostart" ||
    fail "autostart: $(cat "$autostart" 2>&1)"
fi

"$emberbox" integrate off >"$root/out" 2>&1 || fail "off: $(cat "$root/out")"
[ ! -e "$autostart" ] && [ ! -e "$launcher" ] && [ ! -e "$XDG_DATA_HOME/icons/hicolor/scalable/apps/emberbox-full.svg" ] &&
  ok "off removes the launcher and its pictures" || fail "off left: $(ls "$HOME/Desktop")"
[ ! -e "$script" ] && [ ! -e "$service" ] && [ ! -e "$entry" ] && ok "off removes our files" || fail "off left files"
cmp -s "$uca" "$root/uca.before" && ok "off gives uca.xml back byte for byte" || fail "uca.xml after off: $(diff "$root/uca.before" "$uca")"
status=$("$emberbox" integrate status)
[ "$(grep -c ': not installed (' <<<"$status")" = "$listed" ] && ok "status after off: nothing installed" || fail "status: $status"

# What is not ours is never replaced or removed: a script of the same name, a broken uca.xml.
mkdir -p "$(dirname "$script")"
printf '#!/bin/sh\necho my own\n' >"$script"
printf '<actions>\n<action><name>mine</name>\n</actions>\n' >"$uca"
cp "$uca" "$root/uca.broken"
"$emberbox" integrate on >"$root/out" 2>"$root/err" && fail "on over foreign files succeeded" || ok "on over foreign files fails"
grep -q "Nautilus script: .*not emberbox's own.*left alone" "$root/err" && grep -q "Thunar custom action: .*not a well-formed actions file" "$root/err" &&
  ok "... and says why" || fail "messages: $(cat "$root/err")"
[ "$(cat "$script")" = "$(printf '#!/bin/sh\necho my own')" ] && cmp -s "$uca" "$root/uca.broken" && ok "... and leaves them as they were" ||
  fail "foreign files touched"
"$emberbox" integrate status >"$root/out"
grep -q "Thunar custom action: unknown" "$root/out" && grep -q "Nautilus script: not installed .*not emberbox's own" "$root/out" &&
  grep -q "Dolphin service menu: installed" "$root/out" && ok "status tells each as it is" || fail "status: $(cat "$root/out")"
"$emberbox" integrate off >/dev/null 2>&1
[ -e "$script" ] && [ ! -e "$service" ] && ok "off leaves the user's script" || fail "off and foreign script"

# A uca.xml that is a link (a managed dotfile) stays a link: its target gets the action.
rm "$uca" "$script"
cp "$root/uca.before" "$root/dotfile.xml"
ln -s "$root/dotfile.xml" "$uca"
"$emberbox" integrate on >/dev/null 2>&1 && [ -L "$uca" ] && grep -q emberbox-send-to-emberbox "$root/dotfile.xml" &&
  ok "a linked uca.xml is written through" || fail "linked uca.xml"

# Any of the files may be a link: each is treated as uca.xml is. On writes through it, off removes
# what on wrote (the file it leads to), and the link itself stays the user's.
# The application entry taken into the user's dotfiles: the file moved there, a link in its place.
mkdir -p "$root/dotfiles"
mv "$entry" "$root/dotfiles/emberbox.desktop"
ln -s "$root/dotfiles/emberbox.desktop" "$entry"
"$emberbox" integrate off >"$root/out" 2>&1 && [ -L "$entry" ] && [ ! -e "$root/dotfiles/emberbox.desktop" ] &&
  ok "off removes what on wrote through the link and keeps the link" || fail "linked entry off: $(cat "$root/out"); $(ls -l "$entry" "$root/dotfiles")"
"$emberbox" integrate status | grep -q "Application entry: not installed" && ok "status: a link to nothing is not installed" ||
  fail "status: $("$emberbox" integrate status)"
"$emberbox" integrate on >"$root/out" 2>&1 && [ -L "$entry" ] && grep -q "send --terminal" "$root/dotfiles/emberbox.desktop" &&
  ok "on writes through the link, making its dotfile" || fail "linked entry on: $(cat "$root/out"); $(ls -l "$entry")"
# A linked file that is not ours is left alone and reported by off as by on: its menu entry stays.
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n' >"$root/dotfiles/emberbox.desktop"
if "$emberbox" integrate off >"$root/out" 2>"$root/err"; then
  fail "off over a file that is not ours succeeded: $(cat "$root/out")"
else
  grep -q "Application entry: .*not emberbox's own.*left alone" "$root/err" && [ -L "$entry" ] &&
    grep -q "Name=Mine" "$root/dotfiles/emberbox.desktop" && ok "off reports a file that is not ours and leaves it" ||
    fail "off over a foreign file: $(cat "$root/err")"
fi

[ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" -eq 0 ]
