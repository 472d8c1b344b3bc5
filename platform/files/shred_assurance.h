// What overwriting a file in place achieves on the disk it lies on.
//
// Writing over a file's bytes destroys the old ones only when the file system writes the new bytes to
// the same blocks and the device keeps them there. Copy-on-write and log-structured file systems, a
// journal that also holds the data, blocks shared with another file or a snapshot, and flash or
// thin-provisioned devices that place every write anew all break that. This unit judges a drive and a
// file from facts about them and names every reason the overwrite is not guaranteed; none means the
// file is overwritten in place as far as the file system can tell (the device's firmware may still
// keep spare copies no program can reach).
//
// Guaranteed is the exception that must be earned: only a file system known to write in place
// (ext2/3/4 without data=journal, XFS, JFS, FAT, exFAT, ReiserFS, tmpfs, ramfs) over a device that is
// itself neither flash, virtual, thin nor unknown. Any other file system is not guaranteed, by its own
// reason where one is known (copy-on-write, network...) and as an unknown file system otherwise.
//
// The judging functions are pure and take recorded facts; the readers gather the same facts from this
// machine (statfs, /proc/self/mountinfo, FIEMAP, /sys/dev/block). Everything here is thread-safe but
// ShredAssessor, which is used from one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"

namespace emberbox::platform {

// One reason an overwrite in place is not guaranteed; a set of them is a ShredRisks bit mask.
enum ShredRisk : std::uint32_t {
  kShredRiskCopyOnWrite = 1u << 0,       // btrfs, ZFS, bcachefs
  kShredRiskLogStructured = 1u << 1,     // F2FS, NILFS
  kShredRiskLayered = 1u << 2,           // overlayfs: a write copies the file up
  kShredRiskDataJournal = 1u << 3,       // ext4 data=journal, or the file's own journalling flag
  kShredRiskNetwork = 1u << 4,           // NFS, SMB, Ceph, 9P...
  kShredRiskFuse = 1u << 5,              // a FUSE program decides
  kShredRiskSolidState = 1u << 6,        // a flash device remaps writes
  kShredRiskThinProvisioned = 1u << 7,   // thin, virtual or file-backed device
  kShredRiskSharedExtents = 1u << 8,     // reflinks, snapshots
  kShredRiskInlineData = 1u << 9,        // data kept in the inode or its metadata
  kShredRiskUnallocated = 1u << 10,      // a place the file system will not tell
  kShredRiskEncoded = 1u << 11,          // compressed or encrypted by the file system
  kShredRiskUnknownDrive = 1u << 12,     // the drive's file system could not be read
  kShredRiskVirtualDisk = 1u << 13,      // virtio, Xen or an emulated disk: the host places the blocks
  kShredRiskUnknownFileSystem = 1u << 14,  // not one known to write in place (ecryptfs, vboxsf, ...)
  kShredRiskUnknownDevice = 1u << 15,    // a block file system whose device could not be found
  kShredRiskNotJudged = 1u << 16,        // the item itself could not be examined
};
using ShredRisks = std::uint32_t;

// Every risk, in the order reports list them.
inline constexpr ShredRisk kAllShredRisks[] = {
    kShredRiskCopyOnWrite,     kShredRiskLogStructured, kShredRiskLayered,         kShredRiskDataJournal,
    kShredRiskNetwork,         kShredRiskFuse,          kShredRiskUnknownFileSystem, kShredRiskSolidState,
    kShredRiskVirtualDisk,     kShredRiskThinProvisioned, kShredRiskUnknownDevice, kShredRiskSharedExtents,
    kShredRiskInlineData,      kShredRiskUnallocated,   kShredRiskEncoded,         kShredRiskUnknownDrive,
    kShredRiskNotJudged};

// A person's sentence for one risk ("the file system copies on write (btrfs, ZFS): ..."). Those of
// kShredRiskUnknownFileSystem and kShredRiskNotJudged read best after the file system's name or the
// error that kept the item from being examined.
const char* ShredRiskText(ShredRisk risk);
// A short stable name for one risk, for machine-readable output ("copy-on-write").
const char* ShredRiskName(ShredRisk risk);

// The block device under a file system, and the devices under it (a partition is already its disk).
struct BlockDeviceFacts {
  std::string name;                // "vda", "dm-0", "loop3"
  std::string sys_path;            // where sysfs keeps it (".../virtio1/block/vda"); may be empty
  std::string vendor, model;       // device/vendor and device/model, blanks trimmed; may be empty
  std::optional<int> rotational;   // queue/rotational; none when unreadable
  std::uint64_t discard_max_bytes = 0;  // queue/discard_max_bytes: 0 when the device takes no discards
  std::vector<BlockDeviceFacts> below;  // slaves/ of a device-mapper or md device
};

// What is known of the drive a file lies on.
struct DriveFacts {
  bool known = false;              // false: statfs failed and nothing below is set
  std::uint64_t device_number = 0; // st_dev of what was measured (for a link, of its folder)
  std::uint64_t fs_magic = 0;      // statfs f_type
  std::string fs_type;             // the mountinfo type ("ext4", "fuse.sshfs"); may be empty
  std::string mount_options;       // the mount's own options ("rw,relatime")
  std::string super_options;       // the file system's options ("rw,data=journal,discard")
  std::optional<BlockDeviceFacts> device;  // none for a file system without a block device
};

// What is known of one file.
struct FileFacts {
  bool extents_known = false;               // false: FIEMAP is not supported or failed
  std::vector<std::uint32_t> extent_flags;  // FIEMAP's fe_flags, one per extent
  bool journalled = false;                  // the file's own data-journalling flag (chattr +j)
};

// The risks of the drive alone: its file system, its mount and its device.
ShredRisks JudgeDrive(const DriveFacts& drive);
// The risks of a block device and of the devices below it.
ShredRisks JudgeDevice(const BlockDeviceFacts& device);
// True when the device is a virtual machine's disk (virtio, Xen, or a vendor or model naming a
// hypervisor), below a device-mapper or md device too.
bool IsVirtualDisk(const BlockDeviceFacts& device);
// The name a report gives the drive's file system: the mountinfo type, else statfs's magic in hex.
std::string FileSystemName(const DriveFacts& drive);
// The risks of the file alone, from its extents and flags. A delayed-allocation extent is no risk:
// its bytes live only in memory, where the first pass replaces them before they reach the disk.
ShredRisks JudgeFile(const FileFacts& file);

// True when the device takes discards: then the blocks a file freed can be handed back to it.
bool DeviceAcceptsDiscards(const DriveFacts& drive);
// True when the file system discards what is freed as it goes (the mount's "discard" option), rather
// than at the next fstrim.
bool FileSystemPassesDiscards(const DriveFacts& drive);

// The option `key` of a comma-separated mount option list: its value ("journal" for data=journal),
// "" for a bare flag, none when absent.
std::optional<std::string> MountOption(std::string_view options, std::string_view key);

// Finds the line of a /proc/self/mountinfo text for the mount with id `mount_id`, or without one the
// last line for device `major`:`minor` (the mount on top), and fills the type and options of `drive`
// and the mount's `source` (optional; escapes undone). False when no line fits.
bool ParseMountInfo(std::string_view mountinfo, std::optional<std::uint64_t> mount_id, unsigned major,
                    unsigned minor, DriveFacts* drive, std::string* source);

// Reads the facts of the drive and of the file at the host path `host` from this machine. A link is
// never followed: its drive is the one its folder lies on. The drive's facts are never wholly
// missing: on failure `known` stays false.
void ReadHostDriveFacts(const std::string& host, DriveFacts* drive);
void ReadHostFileFacts(const std::string& host, FileFacts* file);
// The block device MAJ:MIN from `sys`/dev/block (sysfs, or a tree recorded from one): a partition is
// followed to its disk, a device-mapper or md device to the devices below it. None when there is no
// such device.
std::optional<BlockDeviceFacts> ReadBlockDeviceFacts(unsigned major, unsigned minor, const std::string& sys = "/sys");

// Judges files by their Windows paths, reading each drive once.
class ShredAssessor {
 public:
  struct Judgement {
    ShredRisks drive = 0;  // the risks of the drive the file lies on
    ShredRisks file = 0;   // the file's own
    bool accepts_discards = false;
    bool passes_discards = false;
    std::string drive_key;    // names the drive for grouping ("254:0 ext4"); same drive, same key
    std::string file_system;  // FileSystemName of the drive ("ext4", "ecryptfs", "0x6e736673")
    bool folder = false;      // the path names a folder (a link to one is no folder)
    ShredRisks all() const { return drive | file; }
  };
  // Judges the file, folder or link at `path` ("C:\EMBERIZE\C3.doc"); a link by the drive it lies on,
  // never by what it names. False with the Win32 error as the last error when the path cannot be
  // resolved or read; a folder or link has no file risks. With kDriveOnly the file's own facts are not
  // read and `file` stays 0.
  enum class Scope { kDriveAndFile, kDriveOnly };
  bool Judge(const std::string& path, Judgement* out, Scope scope = Scope::kDriveAndFile);

  // The drive part of a judgement (as kDriveOnly gives it) for an entry on device `device`, when an
  // earlier judgement read that drive; false (nothing read) when none did.
  bool JudgeKnownDrive(std::uint64_t device, Judgement* out) const;

 private:
  struct Drive {
    ShredRisks risks = 0;
    bool accepts_discards = false, passes_discards = false;
    std::string key, file_system;
  };
  static void FillDrive(const Drive& drive, Judgement* out);
  std::map<std::uint64_t, Drive> drives_;  // by the device number of what was measured
};

}  // namespace emberbox::platform
