#!/usr/bin/env bash
# The machine's own drives and private bins, with two real users and real mounted file systems: a disk
# that one of them owns, a shared disk with a world-writable sticky root, and a stick under /media.
# Nothing is configured: the drive table is the one the kernel's mount table gives.
#   users_test.sh PATH/TO/emberbox
# Needs root (to add the users and mount the images); skipped (77) where that cannot be done.
set -uo pipefail
emberbox=$(readlink -f "$1")
unset EMBERBOX_DRIVES EMBERBOX_TEST_SYSROOT  # the machine's own table, from its real mounts
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "adding users and mounting file systems needs root"
for tool in useradd userdel setpriv mkfs.ext4 mount umount jq; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

root=$(mktemp -d /tmp/emberbox-users-XXXXXX)
chmod 755 "$root"
alice=emberbox-t-alice$$ bob=emberbox-t-bob$$
mounts=()
cleanup() {
  for point in "${mounts[@]}"; do umount "$point" 2>/dev/null; done
  userdel "$alice" 2>/dev/null
  userdel "$bob" 2>/dev/null
  rm -rf "/media/$alice" "$root"
}
trap cleanup EXIT
useradd -M -d "$root/alice" -s /bin/sh "$alice" || skip "useradd failed"
useradd -M -d "$root/bob" -s /bin/sh "$bob" || skip "useradd failed"
install -d -m 700 -o "$alice" -g "$alice" "$root/alice"
install -d -m 700 -o "$bob" -g "$bob" "$root/bob"
uid_alice=$(id -u "$alice") uid_bob=$(id -u "$bob")

# The build may lie where the users cannot go (a clone in root's home): the program, its library and
# the module are copied where they can.
mkdir -p "$root/bin"
cp "$emberbox" "$root/bin/emberbox"
cp "$(ldd "$emberbox" | awk '/libemberbox_platform/ {print $3}')" "$root/bin/" || skip "the platform library is not found"
module=$(dirname "$emberbox")/../module/Emberbox.so
[ -f "$module" ] || module=$(dirname "$emberbox")/Emberbox.so
cp "$module" "$root/bin/Emberbox.so" || skip "Emberbox.so is not found"
chmod -R a+rX "$root/bin"
emberbox=$root/bin/emberbox
# Under the sanitizers (scripts/sanitize.sh), the users' runs report to a folder they can write; leaks
# are left to the other tests (LeakSanitizer's thread stopping may not be allowed to them).
sanitizers=()
if [ -n "${ASAN_OPTIONS:-}" ]; then
  mkdir -m 1777 "$root/sanitizer"
  sanitizers+=("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0:log_path=$root/sanitizer/asan")
fi
[ -n "${UBSAN_OPTIONS:-}" ] && sanitizers+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")

# image NAME OWNER_UID:GID MODE: an ext4 image whose root has that owner and mode.
image() {
  truncate -s 32M "$root/$1.img" && mkfs.ext4 -q -F -E "root_owner=$2" "$root/$1.img" >/dev/null 2>&1 || skip "mkfs.ext4 failed"
}
# mount_image NAME FOLDER
mount_image() {
  mkdir -p "$2"
  mount -o loop "$root/$1.img" "$2" 2>/dev/null || skip "this machine does not allow loop-mounting an ext4 image"
  mounts+=("$2")
}
image disk "$uid_alice:$uid_alice"
image shared 0:0
image stick "$uid_alice:$uid_alice"
mount_image disk "$root/disk"
mount_image shared "$root/shared"
chmod 1777 "$root/shared"
mount_image stick "/media/$alice/STICK"
chmod 750 "/media/$alice" && chown "root:$alice" "/media/$alice"

# as_alice/as_bob COMMAND...: runs the command as that user, with their own home and machine.
as_alice() { (cd "$root" && timeout 60 setpriv --reuid="$alice" --regid="$alice" --init-groups \
  env -i HOME="$root/alice" PATH=/usr/bin:/bin LANG=C.UTF-8 LD_LIBRARY_PATH="$root/bin" EMBERBOX_MODULE="$root/bin/Emberbox.so" "${sanitizers[@]}" "$@"); }
as_bob() { (cd "$root" && timeout 60 setpriv --reuid="$bob" --regid="$bob" --init-groups \
  env -i HOME="$root/bob" PATH=/usr/bin:/bin LANG=C.UTF-8 LD_LIBRARY_PATH="$root/bin" EMBERBOX_MODULE="$root/bin/Emberbox.so" "${sanitizers[@]}" "$@"); }

failures=0
check() {
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
# letter USER FOLDER: the drive letter that USER's table gives FOLDER ("" when none).
letter() {
  "as_$1" "$emberbox" drives --json | jq -r --arg f "$2" '.drives[] | select(.folder == $f) | .letter'
}

# The table, without configuration.
as_alice "$emberbox" drives >"$root/drives.txt" 2>&1
cat "$root/drives.txt"
d=$(letter alice "$root/disk") s=$(letter alice "$root/shared") r=$(letter alice "/media/$alice/STICK")
check "the drives come from the mount table" "grep -q '^Drives (automatic' '$root/drives.txt' && [ -n '$d' ] && [ -n '$s' ] && [ -n '$r' ]"
check "... with their types and file systems" \
  "as_alice '$emberbox' drives --json | jq -e --arg d '$d' --arg r '$r' '.source == \"automatic\" and (.drives[] | select(.letter == \$d) | .type == \"fixed\" and .file_system == \"ext4\") and (.drives[] | select(.letter == \$r) | .type == \"removable\")' >/dev/null"

# Alice's own disk: her bin is EMBERIZE at its root; an earlier version's is made private at first use.
as_alice install -d -m 755 "$root/disk/EMBERIZE"
as_alice install -d -m 700 "$root/disk/private"
as_alice sh -c "echo 'salary 123' > '$root/disk/private/secret.txt'; echo b > '$root/disk/bye.txt'"
as_alice "$emberbox" send "$root/disk/private/secret.txt" "$root/disk/bye.txt"
check "alice's send lands in her disk's bin" "[ ! -e '$root/disk/private/secret.txt' ] && [ \$(ls '$root/disk/EMBERIZE' | grep -c '^${d%:}[0-9]') = 2 ]"
check "... which is hers alone (0700)" "[ \"\$(stat -c %a '$root/disk/EMBERIZE')\" = 700 ]"
check "... and everything in it" "[ \"\$(stat -c %a '$root/disk/EMBERIZE/info.shr')\" = 600 ]"
check "bob cannot read it" "! as_bob cat '$root/disk/EMBERIZE/${d%:}1.txt' 2>/dev/null && ! as_bob ls '$root/disk/EMBERIZE' 2>/dev/null"
check "bob's list does not show it" "! as_bob '$emberbox' list --all 2>/dev/null | grep -q secret"
as_bob "$emberbox" restore "${d}\\EMBERIZE\\${d%:}1.txt" >/dev/null 2>&1
as_bob "$emberbox" shred --yes "${d}\\EMBERIZE\\${d%:}1.txt" >/dev/null 2>&1
check "bob can neither restore nor shred it" "[ -e '$root/disk/EMBERIZE/${d%:}1.txt' ] && as_alice '$emberbox' list | grep -q secret.txt"

# Bob on alice's disk: no bin for him there, and the send says why, with what an administrator can do.
as_alice install -d -m 1777 "$root/disk/pub"
as_bob sh -c "echo b > '$root/disk/pub/bob.txt'"
as_bob "$emberbox" send "$root/disk/pub/bob.txt" 2>"$root/err"
cat "$root/err"
check "bob's send on a drive without a bin for him says why" \
  "grep -qF 'not sent: $root/disk/pub/bob.txt: drive $d has no bin for you: $root/disk is not writable; an administrator can create $root/disk/.emberize-$uid_bob owned by you' '$root/err' && [ -e '$root/disk/pub/bob.txt' ]"

# The shared disk (root's, sticky, world-writable): a bin per user.
as_alice sh -c "echo a > '$root/shared/a.txt'"
as_bob sh -c "echo b > '$root/shared/b.txt'"
as_alice "$emberbox" send "$root/shared/a.txt"
as_bob "$emberbox" send "$root/shared/b.txt"
check "each user's send on the shared disk lands in their own bin" \
  "[ ! -e '$root/shared/a.txt' ] && [ ! -e '$root/shared/b.txt' ] && [ -d '$root/shared/.emberize-$uid_alice' ] && [ -d '$root/shared/.emberize-$uid_bob' ] && [ ! -e '$root/shared/EMBERIZE' ]"
check "... private to each" "[ \"\$(stat -c '%a %U' '$root/shared/.emberize-$uid_bob')\" = '700 $bob' ] && ! as_alice ls '$root/shared/.emberize-$uid_bob' 2>/dev/null"
check "... and each lists only their own" \
  "as_bob '$emberbox' list | grep -q b.txt && ! as_bob '$emberbox' list | grep -q a.txt && as_alice '$emberbox' list | grep -q a.txt"
as_bob "$emberbox" restore b.txt >/dev/null 2>&1
check "bob restores his own" "[ \"\$(cat '$root/shared/b.txt')\" = b ]"

# The stick under /media: shredded in place after the question, no bin made there.
as_alice sh -c "echo x > '/media/$alice/STICK/x.txt'"
as_alice "$emberbox" send "/media/$alice/STICK/x.txt" </dev/null 2>"$root/err"
check "a send from the stick asks first (no answer, nothing shredded) and says why" \
  "[ -e '/media/$alice/STICK/x.txt' ] && grep -q 'has no bin' '$root/err'"
as_alice "$emberbox" send --yes "/media/$alice/STICK/x.txt"
check "... and with Yes shreds it in place" "[ ! -e '/media/$alice/STICK/x.txt' ] && [ ! -e '/media/$alice/STICK/EMBERIZE' ]"

# The home's bin is hidden from the desktop's file managers.
as_alice sh -c "echo h > '$root/alice/home.txt'"
as_alice "$emberbox" send "$root/alice/home.txt"
check "the home's bin is listed in ~/.hidden" "grep -qx EMBERIZE '$root/alice/.hidden'"
if command -v gio >/dev/null; then
  check "... and gio says so" "as_alice gio info -a standard::is-hidden '$root/alice/EMBERIZE' 2>/dev/null | grep -q 'is-hidden: TRUE'"
fi

# Unmounted, the drive is gone; mounted again elsewhere, it has its letter back.
umount "$root/disk"
check "an unmounted disk is no drive" "[ -z \"\$(letter alice '$root/disk')\" ]"
mount_image disk "$root/disk-again"
check "mounted again, it has its old letter" "[ \"\$(letter alice '$root/disk-again')\" = '$d' ]"
check "... and its bin with alice's items" "as_alice '$emberbox' list | grep -q secret.txt"

if [ -d "$root/sanitizer" ] && [ -n "$(ls "$root/sanitizer")" ]; then
  cat "$root/sanitizer"/*
  echo "FAIL a sanitizer reported"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
