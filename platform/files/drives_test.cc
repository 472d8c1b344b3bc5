/*
 * Tests the drive table: parsing table text and its error messages, the choice among the
 * environment, the machine's file and the automatic table, and the Win32 queries GetLogicalDrives
 * and GetDriveTypeA, which answer from the current table. Each test builds a TempMachine. The
 * first load in SourcesInOrderOfPrecedence expects a table from EMBERBOX_DRIVES holding C: alone
 * at machine.DriveFolder('C'). A test that needs another source unsets or overrides the
 * environment itself.
 */
#include "platform/files/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/last_error.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::TempMachine;
using testing::WriteHostFile;

TEST(DriveTableTest, ParsesEntries) {
  std::vector<Drive> drives;
  std::string error;
  // Covers a comment entry, a blank entry, a lower-case letter without a colon, a folder holding a
  // blank whose trailing slash is dropped, and entries given out of letter order.
  ASSERT_TRUE(ParseDriveTable("# comment\n\nd /mnt/data disk/ removable\nC: /home/ada fixed\n", '\n', "f",
                              &drives, &error))
      << error;
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');  // sorted by letter
  EXPECT_EQ(drives[0].type, DRIVE_FIXED);
  EXPECT_EQ(drives[1].letter, 'D');
  EXPECT_EQ(drives[1].folder, "/mnt/data disk");
  EXPECT_EQ(drives[1].type, DRIVE_REMOVABLE);
}

TEST(DriveTableTest, BadEntriesNameTheirPlace) {
  struct Case {
    std::string_view text;
    const char* message;
  } cases[] = {
      {"C: /x fixed\nCD /y fixed", "f line 2: 'CD' is not a drive letter"},
      {"C: /x floppy", "f line 1: unknown drive type 'floppy'"},
      {"C: relative fixed", "f line 1: the folder 'relative' is not an absolute path"},
      {"C:", "f line 1: expected 'LETTER FOLDER TYPE'"},
      {"C: fixed", "f line 1: expected 'LETTER FOLDER TYPE'"},
      {"C: /x fixed\n\nc /y fixed", "f line 3: drive C: is configured twice"},
      {std::string_view("C: /x\0/.. fixed", 15), "f line 1: the folder holds a NUL byte"},
  };
  for (const auto& c : cases) {
    std::vector<Drive> drives;
    std::string error;
    EXPECT_FALSE(ParseDriveTable(c.text, '\n', "f", &drives, &error)) << c.text;
    // rfind at position 0 tests a prefix: the message must start with the expected text, whatever
    // detail follows it.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  std::vector<Drive> drives;
  std::string error;
  // With ';' as the separator the place is named as an entry number, not a line; 'tape' is an
  // unknown type in the second entry.
  EXPECT_FALSE(ParseDriveTable("C: /x fixed;D: /y tape", ';', "EMBERBOX_DRIVES", &drives, &error));
  EXPECT_EQ(error.rfind("EMBERBOX_DRIVES entry 2:", 0), 0u) << error;
}

TEST(DriveTableTest, SourcesInOrderOfPrecedence) {
  TempMachine machine;
  // The environment first.
  DriveTable table;
  std::string error;
  ASSERT_TRUE(LoadDriveTable(&table, &error));
  EXPECT_EQ(table.source, "EMBERBOX_DRIVES");
  ASSERT_EQ(table.drives.size(), 1u);
  EXPECT_EQ(table.drives[0].folder, machine.DriveFolder('C'));

  // Then the machine's file.
  unsetenv("EMBERBOX_DRIVES");
  WriteHostFile(machine.home() + "/drives", "E: " + machine.root() + " cdrom\n");
  ASSERT_TRUE(LoadDriveTable(&table, &error)) << error;
  EXPECT_EQ(table.source, machine.home() + "/drives");
  ASSERT_EQ(table.drives.size(), 1u);
  EXPECT_EQ(table.drives[0].letter, 'E');
  EXPECT_EQ(GetDriveTypeA("e:\\"), DRIVE_CDROM);
  // E is 'A' + 4, so bit 4 alone is set.
  EXPECT_EQ(GetLogicalDrives(), 1u << 4);

  // A bad file gives no drives at all, and says where.
  WriteHostFile(machine.home() + "/drives", "E: " + machine.root() + " cdrom\nF: /nowhere\n");
  // The second entry has no type, so the whole file is refused. GetLogicalDrives then finds the
  // current table bad and reports no drive at all, with ERROR_BAD_CONFIGURATION.
  EXPECT_FALSE(LoadDriveTable(&table, &error));
  EXPECT_NE(error.find("/drives line 2"), std::string::npos) << error;
  EXPECT_EQ(GetLogicalDrives(), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BAD_CONFIGURATION);

  // With neither, the machine's own drives: on a machine without mounts, C: is the home folder.
  std::remove((machine.home() + "/drives").c_str());
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // HOME points at the machine root and the sysroot at a folder that does not exist, so the
  // automatic table sees no mounts. Both are put back right after the load so that later code sees
  // the real environment.
  setenv("HOME", machine.root().c_str(), 1);
  setenv("EMBERBOX_TEST_SYSROOT", (machine.root() + "/no-kernel").c_str(), 1);
  ASSERT_TRUE(LoadDriveTable(&table, &error));
  unsetenv("EMBERBOX_TEST_SYSROOT");
  setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(table.source, "automatic");
  ASSERT_EQ(table.drives.size(), 1u);
  EXPECT_EQ(table.drives[0].letter, 'C');
  EXPECT_EQ(table.drives[0].folder, machine.root());
  EXPECT_EQ(table.drives[0].type, DRIVE_FIXED);
}

TEST(DriveTypeTest, AnswersPerRoot) {
  TempMachine machine;
  machine.AddDrive('D', "removable");
  machine.AddDrive('R', "remote");
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {
      {"c:\\", DRIVE_FIXED}, {"C:", DRIVE_FIXED},       {"C:/", DRIVE_FIXED},
      {"d:\\", DRIVE_REMOVABLE}, {"r:\\", DRIVE_REMOTE}, {"z:\\", DRIVE_NO_ROOT_DIR},
      {"c:\\x", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_NO_ROOT_DIR},
  };
  // A path past the root, an empty string and null all answer DRIVE_NO_ROOT_DIR rather than
  // failing.
  for (const auto& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "null");
  // C, D and R are 'A' + 2, 3 and 17.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 17));

  // A drive whose folder is gone stays in the table but has no root.
  std::filesystem::remove_all(machine.DriveFolder('D'));
  // The table still lists D:, but GetDriveTypeA also requires its host folder to exist.
  EXPECT_EQ(GetDriveTypeA("d:\\"), DRIVE_NO_ROOT_DIR);
}

}  // namespace
}  // namespace emberbox::platform
