#include "platform/files/shred_assurance.h"

#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>

#include "platform/base/last_error.h"
#include "testing/loop_mount.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::LoopMount;
using testing::WriteHostFile;

BlockDeviceFacts Disk(const char* name, int rotational, std::uint64_t discard) {
  return BlockDeviceFacts{name, rotational, discard, {}};
}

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
  BlockDeviceFacts crypt_on_ssd = Disk("dm-0", 1, 0);
  crypt_on_ssd.rotational.reset();
  crypt_on_ssd.below.push_back(Disk("nvme0n1", 0, 2199023255040));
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
      {"a virtual disk that takes discards", Drive(0xEF53, "ext4", "rw,discard", Disk("vda", 1, 1 << 30)),
       kShredRiskThinProvisioned},
      {"a loop device", Drive(0xEF53, "ext4", "rw", Disk("loop3", 1, 0)), kShredRiskThinProvisioned},
      {"dm-crypt over an NVMe disk", Drive(0xEF53, "ext4", "rw", crypt_on_ssd), kShredRiskSolidState},
      {"tmpfs", Drive(0x01021994, "tmpfs", "rw", std::nullopt), 0},
      {"statfs failed", DriveFacts(), kShredRiskUnknownDrive},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeDrive(c.drive), c.risks) << c.what;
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
      {"delayed allocation", {true, {FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_LAST}, false},
       kShredRiskUnallocated},
      {"compressed", {true, {FIEMAP_EXTENT_ENCODED}, false}, kShredRiskEncoded},
      {"journalled by its own flag", {false, {}, true}, kShredRiskDataJournal},
      {"several at once", {true, {FIEMAP_EXTENT_SHARED, FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_LAST}, false},
       kShredRiskSharedExtents | kShredRiskEncoded},
  };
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
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceAcceptsDiscards(c.drive), c.accepts) << c.what;
    EXPECT_EQ(FileSystemPassesDiscards(c.drive), c.passes) << c.what;
  }
}

TEST(ShredAssuranceTest, ParsesMountInfo) {
  const char* mountinfo =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
      "40 27 0:45 / /mnt/my\\040disk rw,noatime shared:12 master:3 - btrfs /dev/mapper/crypt\\040a rw,ssd,space_cache=v2\n"
      "41 27 0:45 /snap /mnt/snap ro,noatime - btrfs /dev/mapper/crypt\\040a rw,ssd\n"
      "42 27 254:0 / /srv rw - ext4 /dev/vda rw,data=journal\n"
      "broken line\n";
  DriveFacts drive;
  std::string source;
  ASSERT_TRUE(ParseMountInfo(mountinfo, 40, 0, 0, &drive, &source));
  EXPECT_EQ(drive.fs_type, "btrfs");
  EXPECT_EQ(source, "/dev/mapper/crypt a");
  EXPECT_EQ(drive.mount_options, "rw,noatime");
  EXPECT_EQ(drive.super_options, "rw,ssd,space_cache=v2");
  // By device number the mount on top wins.
  ASSERT_TRUE(ParseMountInfo(mountinfo, std::nullopt, 254, 0, &drive, &source));
  EXPECT_EQ(drive.super_options, "rw,data=journal");
  EXPECT_FALSE(ParseMountInfo(mountinfo, std::nullopt, 8, 1, &drive, &source));
  EXPECT_FALSE(ParseMountInfo(mountinfo, 99, 254, 0, &drive, &source));
  EXPECT_EQ(MountOption("rw,data=journal,discard", "data"), "journal");
  EXPECT_EQ(MountOption("rw,data=journal,discard", "discard"), "");
  EXPECT_EQ(MountOption("rw,nodiscard", "discard"), std::nullopt);
}

// The facts of the real machine's drives, read and judged as a shred run does.

std::string WriteFile(const std::string& folder, const char* name, size_t size) {
  const std::string path = folder + "/" + name;
  WriteHostFile(path, std::string(size, 'x'));
  return path;
}

TEST(ShredAssuranceTest, Btrfs) {
  LoopMount mount("btrfs", "-q", "");
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  const std::string original = WriteFile(mount.folder(), "original", 256 * 1024);
  const std::string copy = mount.folder() + "/copy";
  ASSERT_EQ(std::system(("sync && cp --reflink=always " + original + " " + copy).c_str()), 0);
  const std::string alone = WriteFile(mount.folder(), "alone", 256 * 1024);
  ASSERT_EQ(std::system("sync"), 0);

  DriveFacts drive;
  ReadHostDriveFacts(original, &drive);
  ASSERT_TRUE(drive.known);
  EXPECT_EQ(drive.fs_type, "btrfs");
  ASSERT_TRUE(drive.device) << "the loop device behind the btrfs mount";
  EXPECT_TRUE(drive.device->name.starts_with("loop")) << drive.device->name;
  EXPECT_TRUE(JudgeDrive(drive) & kShredRiskCopyOnWrite);

  FileFacts file;
  ReadHostFileFacts(copy, &file);
  EXPECT_TRUE(file.extents_known);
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
    EXPECT_EQ(JudgeDrive(drive), c.risks | kShredRiskThinProvisioned) << c.options;
    FileFacts file;
    ReadHostFileFacts(path, &file);
    EXPECT_TRUE(file.extents_known);
    EXPECT_EQ(JudgeFile(file), 0u) << c.options;
    // An ext4 file small enough for its inode, with inline data on.
  }
  LoopMount inline_mount("ext4", "-q -O inline_data", "");
  if (!inline_mount.mounted()) GTEST_SKIP() << inline_mount.skip_reason();
  const std::string small = WriteFile(inline_mount.folder(), "small", 40);
  ASSERT_EQ(std::system("sync"), 0);
  FileFacts file;
  ReadHostFileFacts(small, &file);
  EXPECT_EQ(JudgeFile(file), kShredRiskInlineData);
}

TEST(ShredAssuranceTest, AssessorReadsEachDriveOnceAndJudgesByWindowsPath) {
  testing::TempMachine machine;
  WriteHostFile(machine.Host('C', "a.txt"), "hello");
  ShredAssessor assessor;
  ShredAssessor::Judgement judgement;
  ASSERT_TRUE(assessor.Judge("C:\\a.txt", &judgement));
  struct stat st {};
  ASSERT_EQ(stat(machine.Host('C', "a.txt").c_str(), &st), 0);
  EXPECT_TRUE(judgement.drive_key.starts_with(std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev))))
      << judgement.drive_key;
  DriveFacts drive;
  ReadHostDriveFacts(machine.Host('C', "a.txt"), &drive);
  EXPECT_EQ(judgement.drive, JudgeDrive(drive));
  EXPECT_FALSE(assessor.Judge("C:\\missing.txt", &judgement));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace emberbox::platform
