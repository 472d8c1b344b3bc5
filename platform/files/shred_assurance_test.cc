/*
 * Checks the shred judgements two ways. Pure judging functions are fed hand-built DriveFacts,
 * BlockDeviceFacts and FileFacts, and the readers are run against a sysfs tree recorded in a
 * temporary folder, a mountinfo text and real loop-mounted file systems. The table tests pin the
 * risk bits each mix of file system, options, device and extent flags must give, so a change to
 * any judging rule fails as a named case. Loop-mount tests skip rather than fail when no mount can
 * be made. The assessor tests map Windows drive letters onto host folders through a temporary
 * machine.
 */
#include "platform/files/shred_assurance.h"

#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "platform/base/last_error.h"
#include "testing/loop_mount.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::LoopMount;
using testing::WriteHostFile;

// Builds one device with no sys_path and nothing below it; rotational is always set, so a case
// that needs it unreadable resets it afterwards, as crypt_on_ssd does.
BlockDeviceFacts Disk(const char* name, int rotational, std::uint64_t discard, const char* vendor = "",
                      const char* model = "") {
  BlockDeviceFacts disk;
  disk.name = name;
  disk.vendor = vendor;
  disk.model = model;
  disk.rotational = rotational;
  disk.discard_max_bytes = discard;
  return disk;
}

// Every drive built here is known and has the mount options "rw,relatime", so any discard or data=
// option a case tests comes from super_options alone.
DriveFacts Drive(std::uint64_t magic, const char* type, const char* super_options,
                 std::optional<BlockDeviceFacts> device) {
  DriveFacts drive;
  drive.known = true;
  drive.fs_magic = magic;
  drive.fs_type = type;
  drive.mount_options = "rw,relatime";
  drive.super_options = super_options;
  drive.device = std::move(device);
  return drive;
}

TEST(ShredAssuranceTest, JudgesDrivesFromRecordedFacts) {
  // The top device's rotational is made unreadable while the NVMe disk below says 0; the case
  // expects only kShredRiskSolidState, so the unreadable value on top adds no
  // kShredRiskUnknownDevice here.
  BlockDeviceFacts crypt_on_ssd = Disk("dm-0", 1, 0);
  crypt_on_ssd.rotational.reset();
  crypt_on_ssd.below.push_back(Disk("nvme0n1", 0, 2199023255040));
  // The device-mapper device itself claims to be a spinning disk; the virtual disk can only be
  // found by looking at vdb below it.
  BlockDeviceFacts lvm_on_virtio = Disk("dm-1", 1, 0);
  lvm_on_virtio.below.push_back(Disk("vdb", 1, 0));
  struct Case {
    const char* what;
    DriveFacts drive;
    ShredRisks risks;
  } cases[] = {
      {"ext4 on a spinning disk", Drive(0xEF53, "ext4", "rw,data=ordered", Disk("sda", 1, 0)), 0},
      {"xfs on a spinning disk", Drive(0x58465342, "xfs", "rw", Disk("sdb", 1, 0)), 0},
      {"ext4 data=journal", Drive(0xEF53, "ext4", "rw,data=journal", Disk("sda", 1, 0)), kShredRiskDataJournal},
      {"btrfs on an SSD", Drive(0x9123683E, "btrfs", "rw,ssd,discard=async", Disk("nvme0n1", 0, 1 << 30)),
       kShredRiskCopyOnWrite | kShredRiskSolidState},
      {"ZFS", Drive(0x2FC12FC1, "zfs", "rw,xattr", std::nullopt), kShredRiskCopyOnWrite},
      {"F2FS on flash", Drive(0xF2F52010, "f2fs", "rw", Disk("mmcblk0", 0, 0)),
       kShredRiskLogStructured | kShredRiskSolidState},
      {"NILFS", Drive(0x3434, "nilfs2", "rw", Disk("sdc", 1, 0)), kShredRiskLogStructured},
      {"overlay", Drive(0x794C7630, "overlay", "rw,lowerdir=/a", std::nullopt), kShredRiskLayered},
      {"NFS", Drive(0x6969, "nfs4", "rw,vers=4.2", std::nullopt), kShredRiskNetwork},
      {"CIFS", Drive(0xFF534D42, "cifs", "rw", std::nullopt), kShredRiskNetwork},
      {"sshfs", Drive(0x65735546, "fuse.sshfs", "rw", std::nullopt), kShredRiskFuse},
      {"ntfs-3g", Drive(0x65735546, "fuseblk", "rw", Disk("sdd", 1, 0)), kShredRiskFuse},
      // A virtual disk is what it is, whether or not it takes discards.
      {"a virtio disk that takes discards", Drive(0xEF53, "ext4", "rw,discard", Disk("vda", 1, 1 << 30)),
       kShredRiskVirtualDisk},
      {"a virtio disk without discards", Drive(0xEF53, "ext4", "rw", Disk("vda", 1, 0)), kShredRiskVirtualDisk},
      {"a Xen disk", Drive(0x58465342, "xfs", "rw", Disk("xvda", 1, 0)), kShredRiskVirtualDisk},
      {"an emulated SATA disk", Drive(0xEF53, "ext4", "rw", Disk("sda", 1, 0, "ATA", "QEMU HARDDISK")),
       kShredRiskVirtualDisk},
      {"a Hyper-V disk", Drive(0xEF53, "ext4", "rw", Disk("sda", 1, 0, "Msft", "Virtual Disk")), kShredRiskVirtualDisk},
      {"a VirtualBox disk", Drive(0xEF53, "ext4", "rw", Disk("sda", 1, 0, "ATA", "VBOX HARDDISK")),
       kShredRiskVirtualDisk},
      {"LVM over a virtio disk", Drive(0xEF53, "ext4", "rw", lvm_on_virtio), kShredRiskVirtualDisk},
      {"a real disk's vendor and model", Drive(0xEF53, "ext4", "rw", Disk("sda", 1, 0, "ATA", "WDC WD40EFRX-68N")), 0},
      {"a loop device", Drive(0xEF53, "ext4", "rw", Disk("loop3", 1, 0)), kShredRiskThinProvisioned},
      {"dm-crypt over an NVMe disk", Drive(0xEF53, "ext4", "rw", crypt_on_ssd), kShredRiskSolidState},
      {"tmpfs", Drive(0x01021994, "tmpfs", "rw", std::nullopt), 0},
      {"ramfs", Drive(0x858458F6, "ramfs", "rw", std::nullopt), 0},
      {"JFS", Drive(0x3153464A, "jfs", "rw", Disk("sdb", 1, 0)), 0},
      {"vfat", Drive(0x4D44, "vfat", "rw", Disk("sdb", 1, 0)), 0},
      {"exFAT", Drive(0x2011BAB0, "exfat", "rw", Disk("sdb", 1, 0)), 0},
      {"ReiserFS", Drive(0x52654973, "reiserfs", "rw", Disk("sdb", 1, 0)), 0},
      // Only what is known to write in place is guaranteed, and only over a device that can be judged.
      {"ecryptfs (an encrypted home)", Drive(0xF15F, "ecryptfs", "rw,ecryptfs_sig=0", std::nullopt),
       kShredRiskUnknownFileSystem},
      {"vboxsf", Drive(0x786F4256, "vboxsf", "rw", std::nullopt), kShredRiskUnknownFileSystem},
      {"virtiofs", Drive(0x6A656A63, "virtiofs", "rw", std::nullopt), kShredRiskUnknownFileSystem},
      {"an unknown type, no name", Drive(0x12345678, "", "", Disk("sdb", 1, 0)), kShredRiskUnknownFileSystem},
      {"NTFS (ntfs3) on an SSD", Drive(0x7366746E, "ntfs3", "rw", Disk("nvme0n1", 0, 1 << 30)),
       kShredRiskUnknownFileSystem | kShredRiskSolidState},
      {"ext4 whose device is not found", Drive(0xEF53, "ext4", "rw", std::nullopt), kShredRiskUnknownDevice},
      {"statfs failed", DriveFacts(), kShredRiskUnknownDrive},
  };
  // The cases fix how risks combine: a device's risks are added to the file system's (btrfs or
  // ntfs3 on an SSD), and an unknown file system still has its device judged. A missing device is
  // charged kShredRiskUnknownDevice for ext4 here, but not for ZFS, tmpfs or the network file
  // systems.
  for (const Case& c : cases) EXPECT_EQ(JudgeDrive(c.drive), c.risks) << c.what;
  // The mountinfo type wins whenever it is set; with an empty type the name falls back to statfs's
  // magic written as "0x" and hex digits.
  EXPECT_EQ(FileSystemName(Drive(0xF15F, "ecryptfs", "", std::nullopt)), "ecryptfs");
  EXPECT_EQ(FileSystemName(Drive(0x12345678, "", "", std::nullopt)), "0x12345678");
}

// A sysfs tree as this machine's kernel would show it, recorded in a temporary folder: the reader
// follows the same links and files it follows in /sys.
class RecordedSysfs {
 public:
  RecordedSysfs() {
    // mkdtemp fills in the XXXXXX of this local buffer, which is copied into root_ before the
    // buffer goes out of scope.
    char pattern[] = "/tmp/emberbox-sysfs-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  // remove_all removes the recorded links themselves, not what they point to, so only the
  // temporary tree goes away.
  ~RecordedSysfs() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }

  // A disk at devices/`where`; `facts` are "file=content" pairs below it ("queue/rotational=1").
  std::string AddDisk(const std::string& where, std::initializer_list<std::pair<const char*, const char*>> facts) {
    // Each fact file's parent folders are made first, so "queue/rotational" gets its queue folder.
    // Each content ends in a newline, as sysfs attributes do, so the reader must strip it.
    const std::string folder = root_ + "/devices/" + where;
    std::filesystem::create_directories(folder);
    for (const auto& [file, content] : facts) {
      const std::string path = folder + "/" + file;
      std::filesystem::create_directories(path.substr(0, path.rfind('/')));
      WriteHostFile(path, std::string(content) + "\n");
    }
    return folder;
  }
  // Makes the dev/block/MAJ:MIN link the reader starts from, pointing at the device's absolute
  // folder.
  void Link(unsigned major, unsigned minor, const std::string& folder) {
    std::filesystem::create_directories(root_ + "/dev/block");
    std::filesystem::create_symlink(folder, root_ + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
  }

 private:
  std::string root_;
};

TEST(ShredAssuranceTest, JudgesDevicesFromRecordedSysfsTrees) {
  RecordedSysfs sys;
  // vda lies under a path holding virtio1 and has no model; the case below still expects
  // kShredRiskVirtualDisk for it.
  const std::string vda = sys.AddDisk("pci0000:00/0000:00:02.0/virtio1/block/vda",
                                      {{"queue/rotational", "1"}, {"queue/discard_max_bytes", "0"}, {"device/vendor", "0x1af4"}});
  // The partition lies inside its disk's folder and holds a "partition" file; 254:1 leads here,
  // and the expected name "vda" shows the reader climbs to the disk.
  const std::string vda1 = sys.AddDisk("pci0000:00/0000:00:02.0/virtio1/block/vda/vda1", {{"partition", "1"}});
  const std::string qemu = sys.AddDisk("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda",
                                       {{"queue/rotational", "1"}, {"queue/discard_max_bytes", "0"},
                                        {"device/vendor", "ATA     "}, {"device/model", "QEMU HARDDISK   "}});
  const std::string wd = sys.AddDisk("pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sdb",
                                     {{"queue/rotational", "1"}, {"queue/discard_max_bytes", "0"},
                                      {"device/vendor", "ATA     "}, {"device/model", "WDC WD40EFRX-68N"}});
  // dm-0 says it is a spinning disk and has the virtio partition as its only slave, so the
  // virtual-disk risk can come only from following slaves/ to vda1 and on to vda.
  const std::string dm = sys.AddDisk("virtual/block/dm-0", {{"queue/rotational", "1"}, {"queue/discard_max_bytes", "0"}});
  std::filesystem::create_directories(dm + "/slaves");
  std::filesystem::create_symlink(vda1, dm + "/slaves/vda1");
  // Only the partition gets a dev/block link; vda itself has none and is reachable only through
  // vda1's folder.
  sys.Link(254, 1, vda1);
  sys.Link(8, 0, qemu);
  sys.Link(8, 16, wd);
  sys.Link(253, 0, dm);
  struct Case {
    const char* what;
    unsigned major, minor;
    const char* name;
    ShredRisks risks;
  } cases[] = {
      {"a partition of a virtio disk without discards", 254, 1, "vda", kShredRiskVirtualDisk},
      {"an emulated SATA disk", 8, 0, "sda", kShredRiskVirtualDisk},
      {"a spinning disk", 8, 16, "sdb", 0},
      {"device-mapper over a virtio partition", 253, 0, "dm-0", kShredRiskVirtualDisk},
  };
  for (const Case& c : cases) {
    const std::optional<BlockDeviceFacts> device = ReadBlockDeviceFacts(c.major, c.minor, sys.root());
    ASSERT_TRUE(device) << c.what;
    EXPECT_EQ(device->name, c.name) << c.what;
    EXPECT_EQ(JudgeDevice(*device), c.risks) << c.what;
  }
  // The model was recorded with trailing blanks and a newline; the reader gives it back trimmed.
  EXPECT_EQ(ReadBlockDeviceFacts(8, 0, sys.root())->model, "QEMU HARDDISK");
  // No dev/block/9:9 link exists, so the reader gives none rather than an empty device.
  EXPECT_FALSE(ReadBlockDeviceFacts(9, 9, sys.root()));
}

TEST(ShredAssuranceTest, JudgesFilesFromRecordedExtents) {
  struct Case {
    const char* what;
    FileFacts file;
    ShredRisks risks;
  } cases[] = {
      {"plain extents", {true, {0, FIEMAP_EXTENT_LAST}, false}, 0},
      {"no extent map", {false, {}, false}, 0},
      {"a hole only", {true, {}, false}, 0},
      {"unwritten (preallocated) extents", {true, {FIEMAP_EXTENT_UNWRITTEN | FIEMAP_EXTENT_LAST}, false}, 0},
      {"reflinked", {true, {0, FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_LAST}, false}, kShredRiskSharedExtents},
      {"inline", {true, {FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_LAST}, false},
       kShredRiskInlineData},
      {"tail-packed", {true, {FIEMAP_EXTENT_DATA_TAIL}, false}, kShredRiskInlineData},
      // Bytes not yet on the disk: the first pass replaces them in memory before they reach it.
      {"delayed allocation", {true, {FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_LAST}, false}, 0},
      {"a place the file system will not tell", {true, {FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_LAST}, false},
       kShredRiskUnallocated},
      {"compressed", {true, {FIEMAP_EXTENT_ENCODED}, false}, kShredRiskEncoded},
      {"journalled by its own flag", {false, {}, true}, kShredRiskDataJournal},
      {"several at once", {true, {FIEMAP_EXTENT_SHARED, FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_LAST}, false},
       kShredRiskSharedExtents | kShredRiskEncoded},
  };
  // No extent map, no extents and unwritten extents are no risk. FIEMAP_EXTENT_UNKNOWN alone is
  // kShredRiskUnallocated, but not when FIEMAP_EXTENT_DELALLOC comes with it. The journalling flag
  // counts even when extents are unknown, and the risks of several extents are or-ed together.
  for (const Case& c : cases) EXPECT_EQ(JudgeFile(c.file), c.risks) << c.what;
}

TEST(ShredAssuranceTest, DiscardsNeedTheDeviceAndTheMountOption) {
  struct Case {
    const char* what;
    DriveFacts drive;
    bool accepts, passes;
  } cases[] = {
      {"online discard on an SSD", Drive(0xEF53, "ext4", "rw,discard", Disk("nvme0n1", 0, 1 << 30)), true, true},
      {"btrfs async discard", Drive(0x9123683E, "btrfs", "rw,ssd,discard=async", Disk("sda", 0, 1 << 30)), true, true},
      {"fstrim only", Drive(0xEF53, "ext4", "rw,data=ordered", Disk("nvme0n1", 0, 1 << 30)), true, false},
      {"nodiscard", Drive(0xEF53, "ext4", "rw,nodiscard", Disk("nvme0n1", 0, 1 << 30)), true, false},
      {"a device without discards", Drive(0xEF53, "ext4", "rw,discard", Disk("sda", 1, 0)), false, true},
      {"no device", Drive(0x6969, "nfs", "rw", std::nullopt), false, false},
  };
  // Accepting discards follows only the device's discard_max_bytes and needs a device at all.
  // Passing them follows only the options: "a device without discards" still passes,
  // "discard=async" counts, and "nodiscard" does not match the key "discard".
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceAcceptsDiscards(c.drive), c.accepts) << c.what;
    EXPECT_EQ(FileSystemPassesDiscards(c.drive), c.passes) << c.what;
  }
}

TEST(ShredAssuranceTest, ParsesMountInfo) {
  // Optional fields ("shared:12 master:3") vary in count between the mount options and the " - "
  // separator, so the parser must skip them. "\040" is mountinfo's escape for a space. The last
  // line fits no format, yet it must not make a lookup fail.
  const char* mountinfo =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
      "40 27 0:45 / /mnt/my\\040disk rw,noatime shared:12 master:3 - btrfs /dev/mapper/crypt\\040a rw,ssd,space_cache=v2\n"
      "41 27 0:45 /snap /mnt/snap ro,noatime - btrfs /dev/mapper/crypt\\040a rw,ssd\n"
      "42 27 254:0 / /srv rw - ext4 /dev/vda rw,data=journal\n"
      "broken line\n";
  DriveFacts drive;
  std::string source;
  // With a mount id the device numbers passed (0:0) play no part: the line is chosen by id alone.
  ASSERT_TRUE(ParseMountInfo(mountinfo, 40, 0, 0, &drive, &source));
  EXPECT_EQ(drive.fs_type, "btrfs");
  EXPECT_EQ(source, "/dev/mapper/crypt a");
  EXPECT_EQ(drive.mount_options, "rw,noatime");
  EXPECT_EQ(drive.super_options, "rw,ssd,space_cache=v2");
  // By device number the mount on top wins.
  ASSERT_TRUE(ParseMountInfo(mountinfo, std::nullopt, 254, 0, &drive, &source));
  EXPECT_EQ(drive.super_options, "rw,data=journal");
  EXPECT_FALSE(ParseMountInfo(mountinfo, std::nullopt, 8, 1, &drive, &source));
  // An id that fits no line gives false even though lines for 254:0 exist; the device is the
  // lookup only when no id is given.
  EXPECT_FALSE(ParseMountInfo(mountinfo, 99, 254, 0, &drive, &source));
  EXPECT_EQ(MountOption("rw,data=journal,discard", "data"), "journal");
  // A bare flag gives an empty string, which differs from the none of an absent key.
  EXPECT_EQ(MountOption("rw,data=journal,discard", "discard"), "");
  EXPECT_EQ(MountOption("rw,nodiscard", "discard"), std::nullopt);
}

// The facts of the real machine's drives, read and judged as a shred run does.

std::string WriteFile(const std::string& folder, const char* name, size_t size) {
  // Writes `size` bytes of 'x' and returns the file's host path.
  const std::string path = folder + "/" + name;
  WriteHostFile(path, std::string(size, 'x'));
  return path;
}

TEST(ShredAssuranceTest, Btrfs) {
  LoopMount mount("btrfs", "-q", "");
  // A machine that cannot make the loop mount skips the test with the mount's own reason instead
  // of failing it.
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  const std::string original = WriteFile(mount.folder(), "original", 256 * 1024);
  const std::string copy = mount.folder() + "/copy";
  // The original is synced to disk first. --reflink=always makes cp fail rather than copy the
  // bytes, so the copy surely shares the original's extents.
  ASSERT_EQ(std::system(("sync && cp --reflink=always " + original + " " + copy).c_str()), 0);
  const std::string alone = WriteFile(mount.folder(), "alone", 256 * 1024);
  // "alone" is written out too, so its extents are real rather than delayed.
  ASSERT_EQ(std::system("sync"), 0);

  DriveFacts drive;
  ReadHostDriveFacts(original, &drive);
  ASSERT_TRUE(drive.known);
  EXPECT_EQ(drive.fs_type, "btrfs");
  ASSERT_TRUE(drive.device) << "the loop device behind the btrfs mount";
  EXPECT_TRUE(drive.device->name.starts_with("loop")) << drive.device->name;
  // Only the copy-on-write bit is checked, since the loop device adds its own risk beside it.
  EXPECT_TRUE(JudgeDrive(drive) & kShredRiskCopyOnWrite);

  FileFacts file;
  ReadHostFileFacts(copy, &file);
  EXPECT_TRUE(file.extents_known);
  // The copy's extents are shared with the original, and that is its only file risk; the file
  // written alone has none.
  EXPECT_EQ(JudgeFile(file), kShredRiskSharedExtents);
  ReadHostFileFacts(alone, &file);
  EXPECT_EQ(JudgeFile(file), 0u);
}

TEST(ShredAssuranceTest, Ext4) {
  struct Case {
    const char* options;
    ShredRisks risks;  // of the file system, beside the loop device's
  } cases[] = {{"", 0}, {"data=journal", kShredRiskDataJournal}};
  for (const Case& c : cases) {
    LoopMount mount("ext4", "-q", c.options);
    if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
    const std::string path = WriteFile(mount.folder(), "a", 100 * 1024);
    ASSERT_EQ(std::system("sync"), 0);
    DriveFacts drive;
    ReadHostDriveFacts(path, &drive);
    EXPECT_EQ(drive.fs_type, "ext4");
    // Each case sits on a loop device, so kShredRiskThinProvisioned is expected beside the file
    // system's own risks.
    EXPECT_EQ(JudgeDrive(drive), c.risks | kShredRiskThinProvisioned) << c.options;
    FileFacts file;
    ReadHostFileFacts(path, &file);
    EXPECT_TRUE(file.extents_known);
    EXPECT_EQ(JudgeFile(file), 0u) << c.options;
    // A file just written, not yet on the disk: ext4 allocates its blocks later, and until then the
    // only copy of its bytes is in memory, where the first pass replaces it.
    const std::string fresh = WriteFile(mount.folder(), "fresh", 100 * 1024);
    ReadHostFileFacts(fresh, &file);
    // The delayed-allocation flag is required only on the default mount; under data=journal only
    // the judgement of 0 is checked.
    if (c.risks == 0) {
      ASSERT_FALSE(file.extent_flags.empty());
      EXPECT_TRUE(file.extent_flags[0] & FIEMAP_EXTENT_DELALLOC) << "written out at once: nothing to see";
    }
    EXPECT_EQ(JudgeFile(file), 0u) << c.options;
  }
  // An ext4 file small enough for its inode, with inline data on.
  LoopMount inline_mount("ext4", "-q -O inline_data", "");
  if (!inline_mount.mounted()) GTEST_SKIP() << inline_mount.skip_reason();
  // Forty bytes fit in the inode with inline_data on, and the sync below stores them there, so
  // FIEMAP reports inline data.
  const std::string small = WriteFile(inline_mount.folder(), "small", 40);
  ASSERT_EQ(std::system("sync"), 0);
  FileFacts file;
  ReadHostFileFacts(small, &file);
  EXPECT_EQ(JudgeFile(file), kShredRiskInlineData);
}

// A link lies on the drive of its folder: judging one that names a file on another file system must
// neither borrow that file system's judgement nor lend it to the other items of the link's drive.
TEST(ShredAssuranceTest, ALinkIsJudgedByTheDriveItLiesOn) {
  LoopMount mount("btrfs", "-q", "");
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  // /dev/shm is another file system than the btrfs mount, so the link's target lies on a different
  // drive; a machine without it skips.
  char pattern[] = "/dev/shm/emberbox-XXXXXX";
  if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
  const std::string shm = pattern;
  WriteHostFile(shm + "/target.txt", "on tmpfs");
  testing::TempMachine machine;
  machine.AddDriveAt('D', mount.folder());
  std::filesystem::create_symlink(shm + "/target.txt", mount.folder() + "/link");
  WriteHostFile(mount.folder() + "/a.txt", "on btrfs");

  ShredAssessor assessor;
  ShredAssessor::Judgement link, file;
  // The link is judged first, so the cached drive it creates is the one a.txt then reuses;
  // measuring the target instead would give a.txt the other file system's judgement.
  ASSERT_TRUE(assessor.Judge("D:\\link", &link));  // judged first
  ASSERT_TRUE(assessor.Judge("D:\\a.txt", &file));
  EXPECT_TRUE(link.drive & kShredRiskCopyOnWrite) << link.drive;
  // A link has no file risks of its own.
  EXPECT_EQ(link.file, 0u);
  EXPECT_EQ(link.file_system, "btrfs");
  EXPECT_TRUE(file.drive & kShredRiskCopyOnWrite) << file.drive;
  // Both items lie on the btrfs mount, so they share one drive key.
  EXPECT_EQ(file.drive_key, link.drive_key);
  DriveFacts drive;
  // The reader too measures the link's folder, never its target.
  ReadHostDriveFacts(mount.folder() + "/link", &drive);
  EXPECT_EQ(drive.fs_type, "btrfs");
  std::filesystem::remove_all(shm);
}

TEST(ShredAssuranceTest, AssessorReadsEachDriveOnceAndJudgesByWindowsPath) {
  testing::TempMachine machine;
  WriteHostFile(machine.Host('C', "a.txt"), "hello");
  ShredAssessor assessor;
  ShredAssessor::Judgement judgement;
  ASSERT_TRUE(assessor.Judge("C:\\a.txt", &judgement));
  // The drive key must begin with the major:minor of the file's st_dev, checked here against a
  // stat of the same host file.
  struct stat st {};
  ASSERT_EQ(stat(machine.Host('C', "a.txt").c_str(), &st), 0);
  EXPECT_TRUE(judgement.drive_key.starts_with(std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev))))
      << judgement.drive_key;
  DriveFacts drive;
  ReadHostDriveFacts(machine.Host('C', "a.txt"), &drive);
  // The assessor's drive judgement equals judging freshly read facts of the same file.
  EXPECT_EQ(judgement.drive, JudgeDrive(drive));
  // A missing file fails the judgement and leaves ERROR_FILE_NOT_FOUND as the last error.
  EXPECT_FALSE(assessor.Judge("C:\\missing.txt", &judgement));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace emberbox::platform
