/*
 * Checks mount parsing, drive types, identities and letter assignment against a recorded kernel.
 * The RecordedKernel fixture points EMBERBOX_TEST_SYSROOT at a temporary folder and writes there a
 * sysfs tree whose /sys/dev/block links lead to device folders, udev records for two devices and,
 * per test, a mountinfo; it also moves HOME to a folder of its own. Entry builds MountEntry values
 * directly for the tests of MountDriveType and MountIdentity, while the others write a table and
 * read it back through ReadMountedDrives and the drive table.
 */
#include "platform/files/mounted_drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/drive_letters.h"
#include "platform/files/drives.h"
#include "platform/files/mount_table.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

namespace fs = std::filesystem;
using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

// A recorded kernel: a mount table, a sysfs tree and udev's records, under a temporary folder that
// EMBERBOX_TEST_SYSROOT points at. The home folder (HOME) is a folder of its own.
class RecordedKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = machine_.root() + "/kernel";
    setenv("EMBERBOX_TEST_SYSROOT", root_.c_str(), 1);
    // Each test starts without a configured drive table: LettersAreKeptAcrossRemounts sets
    // EMBERBOX_DRIVES at its end and TearDown leaves it set.
    unsetenv("EMBERBOX_DRIVES");
    // The caller's HOME is saved so TearDown can restore it, or unset it when there was none.
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    home_ = machine_.root() + "/ada";
    MakeHostFolders(home_);
    setenv("HOME", home_.c_str(), 1);
    // A SATA disk, a USB stick, an SD card in a reader that marks it removable, a DVD drive, a loop device.
    const std::string pci = "devices/pci0000:00/0000:00:";
    // The sysfs paths decide the types: sdb1 sits below a "usb2" folder, so it counts as removable
    // though its disk records "0"; sdc's disk records "1"; sr0 has no disk above it, records "1"
    // itself and is optical by its name; sda1 and loop0 are neither.
    Device("8:1", pci + "17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", "sda", "0");
    Device("8:17", pci + "14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", "sdb", "0");
    Device("8:33", pci + "1c.0/mmc0/mmc0:0001/block/sdc/sdc1", "sdc", "1");
    Device("11:0", pci + "17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "", "1");
    Device("7:0", "devices/virtual/block/loop0", "", "0");
    // Only loop0 gets a backing file, so only its identity comes from one, read as the file's
    // first line.
    MakeHostFolders(root_ + "/sys/devices/virtual/block/loop0/loop");
    WriteHostFile(root_ + "/sys/devices/virtual/block/loop0/loop/backing_file", "/images/disk.img\n");
    MakeHostFolders(root_ + "/run/udev/data");
    // Only 8:1 and 8:17 have udev records with a UUID; every other device falls back to the next
    // rule of MountIdentity.
    WriteHostFile(root_ + "/run/udev/data/b8:1", "S:disk/by-uuid/1111-AAAA\nE:ID_FS_TYPE=ext4\nE:ID_FS_UUID=1111-AAAA\n");
    WriteHostFile(root_ + "/run/udev/data/b8:17", "E:ID_FS_UUID=2222-BBBB\n");
  }

  void TearDown() override {
    unsetenv("EMBERBOX_TEST_SYSROOT");
    if (saved_home_.empty()) unsetenv("HOME"); else setenv("HOME", saved_home_.c_str(), 1);
  }

  // Records block device MAJOR:MINOR at sysfs folder `path`; `disk` names its disk's folder above it
  // (for a partition) where `removable` is recorded, else the device's own.
  void Device(const std::string& number, const std::string& path, const std::string& disk,
              const std::string& removable) {
    const std::string folder = root_ + "/sys/" + path;
    MakeHostFolders(folder);
    // For a partition the removable file goes one folder up, in its disk's folder, where
    // ReadBlockFacts finds it while walking up from the partition.
    const std::string holder = disk.empty() ? folder : folder.substr(0, folder.find_last_of('/'));
    WriteHostFile(holder + "/removable", removable + "\n");
    MakeHostFolders(root_ + "/sys/dev/block");
    // The link is relative to sys/dev/block: "../../" leads back to sys, so realpath of
    // sys/dev/block/8:17 reaches the device folder under the recorded root.
    fs::create_symlink("../../" + path, root_ + "/sys/dev/block/" + number);
  }

  void Mounts(const std::string& text) {
    MakeHostFolders(root_ + "/proc/self");
    // Rewriting the file is enough for a new table, since ReadMountTable reads it afresh through
    // KernelPath on every call.
    WriteHostFile(root_ + "/proc/self/mountinfo", text);
  }

  // A folder to mount on.
  std::string Point(const std::string& name) {
    const std::string folder = machine_.root() + "/mnt/" + name;
    MakeHostFolders(folder);
    // The folder must exist: ReadMountedDrives drops a mount point it cannot stat as a folder and
    // enter.
    return folder;
  }

  TempMachine machine_;
  // root_ is the recorded "/", home_ the HOME of the test, saved_home_ the HOME before it ("" when
  // it was unset).
  std::string root_, home_, saved_home_;
};

MountEntry Entry(const char* device, const char* point, const char* type, const char* source, const char* root = "/") {
  MountEntry mount;
  // "8:1" gives major 8 and minor 1, which select the recorded device folders and udev records;
  // root defaults to "/", the whole file system.
  std::sscanf(device, "%u:%u", &mount.major, &mount.minor);
  mount.mount_point = point;
  mount.type = type;
  mount.source = source;
  mount.root = root;
  return mount;
}

TEST(MountTableTest, ParsesLinesAndUndoesEscapes) {
  // The garbage line has no device field and is dropped, leaving three entries; the second line's
  // optional fields are skipped up to its "-".
  auto mounts = ParseMountInfo(
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "45 27 8:17 / /media/ada/MY\\040STICK ro,nosuid shared:12 master:3 - vfat /dev/sdb1 rw\n"
      "garbage line\n"
      "46 27 0:50 /sub /mnt/back\\134slash rw - nfs4 srv:/export rw");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mount_point, "/");
  EXPECT_FALSE(mounts[0].read_only);
  EXPECT_EQ(mounts[1].mount_point, "/media/ada/MY STICK");
  EXPECT_EQ(mounts[1].type, "vfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 17u);
  EXPECT_TRUE(mounts[1].read_only);
  // "\134" is 92, a backslash.
  EXPECT_EQ(mounts[2].mount_point, "/mnt/back\\slash");
  EXPECT_EQ(mounts[2].root, "/sub");
}

// Some traces: sda1 is fixed elsewhere but removable under /media/ada/DATA, where the place alone
// decides; "/run/media" itself holds two slashes, fewer than four, so it stays a /run mount and no
// drive; /dev/shm is dropped before tmpfs could make it a ramdisk; fuse.gocryptfs of
// "/home/ada/.secret" starts with '/', so it is fixed, while fuse.somefs of "remote:bucket" is
// remote; overlay has major 0 and no sysfs device, so nothing marks it and it is fixed.
TEST_F(RecordedKernel, TypesComeFromTheKernel) {
  struct Case {
    MountEntry mount;
    std::optional<UINT> type;
  } cases[] = {
      {Entry("8:1", "/", "ext4", "/dev/sda1"), DRIVE_FIXED},
      {Entry("0:31", "/", "overlay", "overlay"), DRIVE_FIXED},
      {Entry("8:17", "/mnt/usb", "vfat", "/dev/sdb1"), DRIVE_REMOVABLE},           // on USB
      {Entry("8:33", "/mnt/sd", "exfat", "/dev/sdc1"), DRIVE_REMOVABLE},           // its disk is removable
      {Entry("8:1", "/media/ada/DATA", "ext4", "/dev/sda1"), DRIVE_REMOVABLE},     // udisks
      {Entry("8:1", "/run/media/ada/DATA", "ext4", "/dev/sda1"), DRIVE_REMOVABLE},
      {Entry("11:0", "/mnt/dvd", "ext2", "/dev/sr0"), DRIVE_CDROM},
      {Entry("7:0", "/mnt/iso", "iso9660", "/dev/loop0"), DRIVE_CDROM},
      {Entry("8:17", "/media/ada/DISC", "udf", "/dev/sdb1"), DRIVE_CDROM},
      {Entry("0:60", "/net", "nfs4", "server:/export"), DRIVE_REMOTE},
      {Entry("0:61", "/mnt/share", "cifs", "//server/share"), DRIVE_REMOTE},
      {Entry("0:62", "/mnt/ssh", "fuse.sshfs", "ada@host:/home/ada"), DRIVE_REMOTE},
      {Entry("0:63", "/mnt/cloud", "fuse.somefs", "remote:bucket"), DRIVE_REMOTE},
      {Entry("0:64", "/mnt/vm", "9p", "hostshare"), DRIVE_REMOTE},
      {Entry("0:65", "/mnt/enc", "fuse.gocryptfs", "/home/ada/.secret"), DRIVE_FIXED},
      {Entry("0:40", "/scratch", "tmpfs", "tmpfs"), DRIVE_RAMDISK},
      {Entry("0:41", "/mnt/ram", "ramfs", "none"), DRIVE_RAMDISK},
      {Entry("7:0", "/opt/live", "squashfs", "/dev/loop0"), DRIVE_FIXED},
      // Not drives: the kernel's and the system's own, snaps, boot partitions, automount points.
      {Entry("0:20", "/proc", "proc", "proc"), std::nullopt},
      {Entry("0:21", "/sys/fs/cgroup", "cgroup2", "cgroup2"), std::nullopt},
      {Entry("0:24", "/dev/pts", "devpts", "devpts"), std::nullopt},
      {Entry("0:25", "/dev/shm", "tmpfs", "tmpfs"), std::nullopt},
      {Entry("0:26", "/run/user/1000", "tmpfs", "tmpfs"), std::nullopt},
      {Entry("0:27", "/run/media", "tmpfs", "tmpfs"), std::nullopt},
      {Entry("7:0", "/snap/core22/1033", "squashfs", "/dev/loop0"), std::nullopt},
      {Entry("8:2", "/boot/efi", "vfat", "/dev/sda2"), std::nullopt},
      {Entry("8:3", "/boot", "ext4", "/dev/sda3"), std::nullopt},
      {Entry("0:70", "/mnt/auto", "autofs", "systemd-1"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MountDriveType(c.mount), c.type) << c.mount.type << " on " << c.mount.mount_point;
  }
}

// The rules apply in order: the udev UUID of 8:1, with "|/@home" added when the mounted folder is
// not "/"; loop0 has no udev record, so its backing file; sdc1 has neither, and nfs4 has major 0,
// so their sources, one absolute and one holding ':'; tmpfs names nothing, so its type and mount
// point.
TEST_F(RecordedKernel, IdentityStaysWithTheFileSystem) {
  struct Case {
    MountEntry mount;
    const char* identity;
  } cases[] = {
      {Entry("8:1", "/mnt/a", "ext4", "/dev/sda1"), "uuid:1111-AAAA"},
      {Entry("8:1", "/home", "btrfs", "/dev/sda1", "/@home"), "uuid:1111-AAAA|/@home"},
      {Entry("7:0", "/mnt/img", "ext4", "/dev/loop0"), "loop:/images/disk.img"},
      {Entry("8:33", "/mnt/sd", "exfat", "/dev/sdc1"), "source:/dev/sdc1"},
      {Entry("0:60", "/net", "nfs4", "server:/export"), "source:server:/export"},
      {Entry("0:40", "/scratch", "tmpfs", "tmpfs"), "mount:tmpfs:/scratch"},
  };
  for (const auto& c : cases) EXPECT_EQ(MountIdentity(c.mount), c.identity) << c.mount.mount_point;
}

TEST_F(RecordedKernel, DrivesAreTheMountsTheUserCanReach) {
  const std::string data = Point("data"), stick = Point("stick"), again = Point("again"), over = Point("over");
  // Seven mounts give three drives: "again" is sda1 once more, with the same uuid, and is dropped
  // as a repeat of data; the exfat on "over" comes later and erases the tmpfs entry there; "gone"
  // was never created, so stat fails; the home is left out.
  Mounts("1 0 8:1 / " + data + " rw - ext4 /dev/sda1 rw\n" +
         "2 0 8:17 / " + stick + " rw - vfat /dev/sdb1 rw\n" +
         "3 0 8:1 / " + again + " rw - ext4 /dev/sda1 rw\n" +           // the same file system again
         "4 0 0:40 / " + over + " rw - tmpfs tmpfs rw\n" +
         "5 0 8:33 / " + over + " rw - exfat /dev/sdc1 rw\n" +          // hides the tmpfs below it
         "6 0 8:33 / " + machine_.root() + "/mnt/gone rw - ext4 /dev/sdc1 rw\n" +  // no such folder
         "7 0 7:0 / " + home_ + " rw - ext4 /dev/loop0 rw\n");         // the home is C:
  auto drives = ReadMountedDrives(home_);
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].folder, data);
  EXPECT_EQ(drives[0].type, DRIVE_FIXED);
  EXPECT_EQ(drives[0].file_system, "ext4");
  EXPECT_EQ(drives[1].folder, stick);
  EXPECT_EQ(drives[1].type, DRIVE_REMOVABLE);
  // The exfat on over is sdc1, whose disk records removable.
  EXPECT_EQ(drives[2].folder, over);
  EXPECT_EQ(drives[2].type, DRIVE_REMOVABLE);
  // "x" does not exist, so realpath fails and the path is used as given; both mounts on over are
  // equally long, and the later one, exfat, wins because a tie replaces the earlier match.
  EXPECT_EQ(FileSystemOf(over + "/x"), "exfat");
}

TEST_F(RecordedKernel, LettersAreKeptAcrossRemounts) {
  const std::string data = Point("data"), stick = Point("stick"), other = Point("other");
  const std::string data_line = "1 0 8:1 / " + data + " rw - ext4 /dev/sda1 rw\n";
  const std::string stick_line = "2 0 8:17 / " + stick + " rw - vfat /dev/sdb1 rw\n";
  Mounts(data_line + stick_line);
  DriveTable table;
  std::string error;
  ASSERT_TRUE(LoadDriveTable(&table, &error)) << error;
  EXPECT_EQ(table.source, "automatic");
  ASSERT_EQ(table.drives.size(), 3u);
  // The home is expected at C: and the two mounts after it at D: and E:, in table order.
  EXPECT_EQ(table.drives[0].letter, 'C');
  EXPECT_EQ(table.drives[0].folder, home_);
  EXPECT_EQ(table.drives[1].letter, 'D');
  EXPECT_EQ(table.drives[1].folder, data);
  EXPECT_EQ(table.drives[2].letter, 'E');
  EXPECT_EQ(GetDriveTypeA("e:\\"), DRIVE_REMOVABLE);

  // The data disk goes; a new one does not take its letter; the stick keeps its own.
  Mounts(stick_line + "3 0 8:33 / " + other + " rw - ext4 /dev/sdc1 rw\n");
  // Bit 0 stands for A:, so C:, E: and F: are 4+16+32 = 52; D: stays unused although its drive is
  // gone, and the mask already reflects the rewritten table before LoadDriveTable runs again.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4) | (1u << 5));
  ASSERT_TRUE(LoadDriveTable(&table, &error)) << error;
  ASSERT_EQ(table.drives.size(), 3u);
  EXPECT_EQ(table.drives[1].letter, 'E');
  EXPECT_EQ(table.drives[2].letter, 'F');
  EXPECT_EQ(table.drives[2].folder, other);

  // Back again, mounted elsewhere and listed last: its old letter.
  Mounts(stick_line + "3 0 8:33 / " + other + " rw - ext4 /dev/sdc1 rw\n" + "4 0 8:1 / " + Point("elsewhere") +
         " rw - ext4 /dev/sda1 rw\n");
  ASSERT_TRUE(LoadDriveTable(&table, &error)) << error;
  ASSERT_EQ(table.drives.size(), 4u);
  // sda1 is known by its uuid, not its folder, so it is expected back at D: though mounted
  // elsewhere and listed after the others.
  EXPECT_EQ(table.drives[1].letter, 'D');
  EXPECT_EQ(table.drives[1].folder, machine_.root() + "/mnt/elsewhere");

  // A configured table replaces the automatic one whole.
  setenv("EMBERBOX_DRIVES", ("C: " + home_ + " fixed").c_str(), 1);
  // With EMBERBOX_DRIVES set, only the configured C:, bit 2, is expected.
  EXPECT_EQ(GetLogicalDrives(), 1u << 2);
}

TEST_F(RecordedKernel, EveryLetterHeldStillGivesOneToANewDrive) {
  std::string text;
  std::vector<MountedDrive> mounted;
  for (int i = 0; i < 23; ++i) mounted.push_back({Point("m" + std::to_string(i)), DRIVE_FIXED, "ext4", "id" + std::to_string(i)});
  auto drives = GiveDriveLetters(mounted);
  ASSERT_EQ(drives.size(), 23u);
  // D: to Z: are 23 letters, so 23 drives take every one and the last gets Z:.
  EXPECT_EQ(drives.back().letter, 'Z');
  // All of D: to Z: are remembered; of the drives now present only one is: the new one takes D:.
  auto later = GiveDriveLetters({mounted[5], {Point("new"), DRIVE_FIXED, "ext4", "new"}});
  ASSERT_EQ(later.size(), 2u);
  // mounted[5] was given the sixth letter from D:, which is I:, and keeps it; the new drive is
  // still expected to get a letter, D:.
  EXPECT_EQ(later[0].letter, 'D');
  EXPECT_EQ(later[0].folder, machine_.root() + "/mnt/new");
  EXPECT_EQ(later[1].letter, 'I');
}

}  // namespace
}  // namespace emberbox::platform
