#include "platform/files/mounted_drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "platform/files/drives.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

// The kernel's and the system's own file systems: never storage a person keeps files on.
constexpr std::string_view kSystemTypes[] = {
    "proc",     "sysfs",   "cgroup",      "cgroup2",    "devpts", "devtmpfs", "mqueue",   "securityfs",
    "debugfs",  "tracefs", "configfs",    "pstore",     "bpf",    "fusectl",  "hugetlbfs", "binfmt_misc",
    "autofs",   "efivarfs", "rpc_pipefs", "nsfs",       "selinuxfs", "fuse.portal", "fuse.gvfsd-fuse",
};

constexpr std::string_view kRemoteTypes[] = {
    "nfs",  "nfs4",          "cifs",        "smb3",         "smbfs",        "ncpfs",          "9p",
    "ceph", "glusterfs",     "davfs",       "afs",          "coda",         "fuse.sshfs",     "fuse.rclone",
    "fuse.s3fs", "fuse.curlftpfs", "fuse.glusterfs", "fuse.ceph-fuse", "fuse.davfs2", "fuse.smbnetfs",
    "fuse.gcsfuse", "fuse.httpfs",
};

template <size_t N>
bool OneOf(std::string_view text, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

bool Below(std::string_view path, std::string_view folder) { return IsBelow(path, folder); }

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string DeviceName(const MountEntry& mount) {
  return std::to_string(mount.major) + ":" + std::to_string(mount.minor);
}

// The sysfs folder of the mount's block device ("" when it has none).
std::string SysfsDevice(const MountEntry& mount) {
  if (mount.major == 0) return "";
  char resolved[PATH_MAX];
  if (!realpath(KernelPath("/sys/dev/block/" + DeviceName(mount)).c_str(), resolved)) return "";
  return resolved;
}

// What sysfs says of the block device: removable (its disk or a device above it is marked so, or it
// sits on USB) and whether it is an optical drive.
struct BlockFacts {
  bool removable = false;
  bool optical = false;
};

BlockFacts ReadBlockFacts(const MountEntry& mount) {
  BlockFacts facts;
  std::string folder = SysfsDevice(mount);
  if (folder.empty()) return facts;
  const std::string name = folder.substr(folder.find_last_of('/') + 1);
  facts.optical = name.starts_with("sr");
  const std::string top = KernelPath("/sys");
  while (folder.size() > top.size() && Below(folder, top)) {
    const std::string component = folder.substr(folder.find_last_of('/') + 1);
    if (component.size() > 3 && component.starts_with("usb") &&
        std::all_of(component.begin() + 3, component.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      facts.removable = true;
    }
    if (ReadLine(folder + "/removable") == "1") facts.removable = true;
    folder.resize(folder.find_last_of('/'));
  }
  return facts;
}

// The value of `key` in udev's record of the block device ("" when it has none).
std::string UdevProperty(const MountEntry& mount, std::string_view key) {
  if (mount.major == 0) return "";
  std::ifstream in(KernelPath("/run/udev/data/b" + DeviceName(mount)));
  const std::string prefix = "E:" + std::string(key) + "=";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return "";
}

}  // namespace

std::optional<UINT> MountDriveType(const MountEntry& mount) {
  const std::string& point = mount.mount_point;
  const std::string& type = mount.type;
  if (OneOf(type, kSystemTypes)) return std::nullopt;
  if (Below(point, "/proc") || Below(point, "/sys") || Below(point, "/dev")) return std::nullopt;
  const bool media = Below(point, "/media") && point != "/media";
  const bool run_media = Below(point, "/run/media") && std::count(point.begin(), point.end(), '/') >= 4;
  if (Below(point, "/run") && !run_media) return std::nullopt;
  if (Below(point, "/boot") || Below(point, "/efi")) return std::nullopt;
  if (type == "squashfs" && (Below(point, "/snap") || Below(point, "/var/lib/snapd"))) return std::nullopt;

  const BlockFacts facts = ReadBlockFacts(mount);
  if (type == "iso9660" || type == "udf" || facts.optical) return DRIVE_CDROM;
  // A FUSE file system of "host:path" reaches another machine (sshfs, rclone and their kind).
  const bool fuse_network = type.starts_with("fuse") && !mount.source.empty() && mount.source[0] != '/' &&
                            mount.source.find(':') != std::string::npos;
  if (OneOf(type, kRemoteTypes) || fuse_network) return DRIVE_REMOTE;
  if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
  if (facts.removable || media || run_media) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

std::string MountIdentity(const MountEntry& mount) {
  std::string identity;
  if (std::string uuid = UdevProperty(mount, "ID_FS_UUID"); !uuid.empty()) {
    identity = "uuid:" + uuid;
  } else if (std::string device = SysfsDevice(mount); !device.empty() &&
             !(identity = ReadLine(device + "/loop/backing_file")).empty()) {
    identity = "loop:" + identity;
  } else if (!mount.source.empty() && (mount.source[0] == '/' || mount.source.find(':') != std::string::npos)) {
    identity = "source:" + mount.source;
  } else {
    // "tmpfs", "none" and their kind name nothing: the place stands for it.
    identity = "mount:" + mount.type + ":" + mount.mount_point;
  }
  if (mount.root != "/") identity += "|" + mount.root;
  return identity;
}

std::vector<MountedDrive> ReadMountedDrives(const std::string& home) {
  std::vector<MountedDrive> drives;
  for (const MountEntry& mount : ReadMountTable()) {
    // A later mount on the same folder hides the one before.
    std::erase_if(drives, [&](const MountedDrive& d) { return d.folder == mount.mount_point; });
    if (mount.mount_point == home) continue;
    std::optional<UINT> type = MountDriveType(mount);
    if (!type) continue;
    struct stat st {};
    if (stat(mount.mount_point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(mount.mount_point.c_str(), X_OK) != 0) {
      continue;
    }
    drives.push_back({mount.mount_point, *type, mount.type, MountIdentity(mount)});
  }
  // The same file system mounted twice is one drive, at its first place.
  std::vector<MountedDrive> unique;
  for (MountedDrive& drive : drives) {
    if (std::none_of(unique.begin(), unique.end(), [&](const MountedDrive& d) { return d.identity == drive.identity; })) {
      unique.push_back(std::move(drive));
    }
  }
  return unique;
}

std::string FileSystemOf(const std::string& folder) {
  char resolved[PATH_MAX];
  const std::string path = realpath(folder.c_str(), resolved) ? resolved : folder;
  std::string best_point, best_type;
  for (const MountEntry& mount : ReadMountTable()) {
    // The last mount on the longest folder above the path is the one seen there.
    if (IsBelow(path, mount.mount_point) && mount.mount_point.size() >= best_point.size()) {
      best_point = mount.mount_point;
      best_type = mount.type;
    }
  }
  return best_type;
}

}  // namespace emberbox::platform
