// Which mounted file systems are drives, and of what type, as the kernel tells it.
//
// A mount is a drive when it is real storage the user can reach: the kernel's own file systems (proc,
// sysfs, cgroup, devpts, ...), everything mounted below /proc, /sys, /dev and /run (but udisks' mounts
// under /run/media), the squashfs images of snaps, automount points, the boot partitions and any
// mount point the user cannot enter are not. Its type comes from the kernel:
//   cdrom      iso9660 and udf, and file systems on an sr* device;
//   remote     network file systems (nfs, cifs/smb3, 9p, ceph, glusterfs, davfs, afs, sshfs and other
//              FUSE mounts of a "host:path" source);
//   ramdisk    tmpfs and ramfs;
//   removable  a block device whose disk, or a device above it, is marked removable in sysfs or sits on
//              USB, and udisks' mounts under /media and /run/media;
//   fixed      everything else.
// Each drive has an identity that stays with its file system across reboots and remounts: its UUID
// (from udev's database), else the backing file of a loop device, else its source; plus the folder of
// the file system that is mounted, when it is not all of it (a btrfs subvolume, a bind mount).
//
// Thread-safe; nothing is cached.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/files/mount_table.h"

namespace emberbox::platform {

struct MountedDrive {
  std::string folder;       // the mount point
  UINT type = 0;            // DRIVE_FIXED, DRIVE_REMOVABLE, ...
  std::string file_system;  // "ext4", "vfat", ...
  std::string identity;     // "uuid:...", "loop:/path/image", "source:/dev/sdb1", ...
};

// The type of drive `mount` makes; nullopt when it is no drive (the checks on the disk, whether the
// folder can be entered, are not made here).
std::optional<UINT> MountDriveType(const MountEntry& mount);

// What identifies the file system of `mount` wherever and whenever it is mounted.
std::string MountIdentity(const MountEntry& mount);

// The drives among the mounts of the kernel's table now, in its order: one per mount point (the last
// mount on a folder hides those before it), one per identity, none for `home` itself (drive C:).
std::vector<MountedDrive> ReadMountedDrives(const std::string& home);

// The file system type of the mount that holds host folder `folder` ("" when unknown).
std::string FileSystemOf(const std::string& folder);

}  // namespace emberbox::platform
