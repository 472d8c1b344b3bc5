/*
 * Tests the fixed-drive scan, FolderExists and PrepareBinFolders on a TempMachine. Drives of given
 * kinds are added or removed there, and machine.Host gives the host path of a drive's file. Drive
 * C is there from the start as a fixed drive, and the tests rely on it. Results are checked both
 * through the Windows paths the code uses and through the host files.
 */
#include "store/bin_folders.h"

#include <gtest/gtest.h>

#include "store/class_ids.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/profile.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

// Reads one key through the profile API. A missing key or file yields the "" default, so a
// comparison fails. A value longer than the buffer is cut to fit.
std::string IniValue(const char* section, const char* key, const char* file) {
  char buffer[256];
  GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file);
  return buffer;
}

TEST(GetFixedDrivesTest, LowercaseFixedLettersInOrder) {
  TempMachine machine;
  machine.AddDrive('F', "cdrom");
  machine.AddDrive('E', "fixed");
  machine.AddDrive('D', "removable");
  machine.AddDrive('G', "remote");
  machine.AddDrive('H', "ramdisk");
  // Only C and E are fixed. The letters come out lowercase and in alphabetical order, whatever
  // order the drives were added in.
  EXPECT_EQ(GetFixedDrives(), "ce");
  machine.RemoveDrive('C');
  machine.RemoveDrive('E');
  EXPECT_EQ(GetFixedDrives(), "");
  // With no fixed drive left the loop never runs, so not even the removable D gets a bin folder.
  PrepareBinFolders();  // no fixed drive: nothing to do, nothing made
  EXPECT_FALSE(HostExists(machine.Host('D', "EMBERIZE")));
}

TEST(FolderExistsTest, FoldersOnly) {
  TempMachine machine;
  testing::MakeHostFolders(machine.Host('C', "Sub"));
  WriteHostFile(machine.Host('C', "a.txt"), "x");
  EXPECT_TRUE(FolderExists("C:\\Sub"));
  // Lowercase passes too, so the lookup must ignore case.
  EXPECT_TRUE(FolderExists("c:\\sub"));
  EXPECT_FALSE(FolderExists("C:\\a.txt"));
  EXPECT_FALSE(FolderExists("C:\\missing"));
}

TEST(PrepareBinFoldersTest, MakesTheFolderTheIndexAndDesktopIni) {
  TempMachine machine;
  machine.AddDrive('D');
  PrepareBinFolders();
  // C is there from the start, and D is added with AddDrive's default kind, which counts as fixed
  // here. Both must get a bin.
  for (char d : {'c', 'd'}) {
    std::string folder = BinFolderPath(d);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folder;
    // Only the directory, hidden and system bits are compared; any other bit the folder has may
    // stay.
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // d - 32 turns the lowercase letter into the uppercase one that Host takes, for example 'c'
    // (99) into 'C' (67).
    EXPECT_EQ(ReadHostFile(machine.Host(static_cast<char>(d - 32), "EMBERIZE/info.shr")), "");
    std::string ini = folder + "\\desktop.ini";
    EXPECT_EQ(IniValue(".ShellClassInfo", "CLSID", ini.c_str()), kEmberboxFolderClsid);
    // This is an exact comparison: desktop.ini must end with only hidden and system set.
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
}

TEST(PrepareBinFoldersTest, RepairsWithoutTouchingWhatItMustKeep) {
  TempMachine machine;
  PrepareBinFolders();
  const std::string index = machine.Host('C', "EMBERIZE/info.shr");
  // The index holds one pair, an original line and then a stored line, which must survive the
  // repair.
  WriteHostFile(index, "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  WritePrivateProfileStringA("Other", "Key", "kept", "C:\\EMBERIZE\\desktop.ini");
  WritePrivateProfileStringA(".ShellClassInfo", "IconFile", "kept", "C:\\EMBERIZE\\desktop.ini");
  // A different CLSID, which the repair must overwrite while keeping the other keys.
  WritePrivateProfileStringA(".ShellClassInfo", "CLSID", "{00000000-0000-0000-0000-000000000000}",
                             "C:\\EMBERIZE\\desktop.ini");
  // With read-only set, the profile write would be refused unless PrepareBinFolders resets the
  // attributes first.
  SetFileAttributesA("C:\\EMBERIZE\\desktop.ini", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  PrepareBinFolders();
  // The index keeps its text, because an existing index file is never rewritten.
  EXPECT_EQ(ReadHostFile(index), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_EQ(IniValue("Other", "Key", "C:\\EMBERIZE\\desktop.ini"), "kept");
  EXPECT_EQ(IniValue(".ShellClassInfo", "IconFile", "C:\\EMBERIZE\\desktop.ini"), "kept");
  EXPECT_EQ(IniValue(".ShellClassInfo", "CLSID", "C:\\EMBERIZE\\desktop.ini"), kEmberboxFolderClsid);
  EXPECT_EQ(GetFileAttributesA("C:\\EMBERIZE\\desktop.ini"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  // A lost index file is made anew, empty.
  std::remove(index.c_str());
  PrepareBinFolders();
  EXPECT_EQ(ReadHostFile(index), "");
}

TEST(PrepareBinFoldersTest, AnIndexDatedBefore1980IsNotReplaced) {
  TempMachine machine;
  PrepareBinFolders();
  const std::string index = machine.Host('C', "EMBERIZE/info.shr");
  WriteHostFile(index, "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  // The last-write time is moved before 1980. ItemExists must still see the file, so that
  // PrepareBinFolders does not create a new, empty index.
  SYSTEMTIME old{1975, 1, 0, 1, 0, 0, 0, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&old, &ft));
  HANDLE h = CreateFileA("C:\\EMBERIZE\\info.shr", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Only the last-write time is set; the creation and access times stay.
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  PrepareBinFolders();
  EXPECT_EQ(ReadHostFile(index), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
}

TEST(PrepareBinFoldersTest, AFileInTheWayLeavesOnlyThatDriveWithoutABin) {
  TempMachine machine;
  machine.AddDrive('D');
  // A file named EMBERIZE blocks the folder on C. That drive is skipped untouched, and D still
  // gets its folder and index.
  WriteHostFile(machine.Host('C', "EMBERIZE"), "not a folder");
  PrepareBinFolders();
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE")), "not a folder");
  EXPECT_TRUE(HostExists(machine.Host('D', "EMBERIZE/info.shr")));
}

}  // namespace
}  // namespace emberbox::store
