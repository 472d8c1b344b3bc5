/*
 * Exercises the attribute, folder, delete, short-name and move calls on a TempMachine whose C:
 * holds Docs/a.txt. Each call gets Windows paths in varying case. Each is checked by its result
 * and last error, and by what it left on the host, read through machine_.Host paths. Attributes
 * are also read back from a child process to show that they are stored with the file.
 */
#include "platform/files/file_attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/last_error.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::HostExists;
using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

class FileAttributesTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from a Docs folder holding a three-byte a.txt.
  void SetUp() override {
    MakeHostFolders(machine_.Host('C', "Docs"));
    WriteHostFile(machine_.Host('C', "Docs/a.txt"), "abc");
  }
  TempMachine machine_;
};

TEST_F(FileAttributesTest, ReportsWhatIsThere) {
  struct Case {
    const char* path;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {"C:\\Docs\\a.txt", FILE_ATTRIBUTE_NORMAL, ERROR_SUCCESS},
      {"c:\\docs", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {"C:\\", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {"C:\\Docs\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"C:\\Missing\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"C:\\a?b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"Z:\\a", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_DRIVE},
  };
  // The last error is checked on success too, since GetFileAttributesA sets ERROR_SUCCESS. A
  // missing folder on the way gives ERROR_PATH_NOT_FOUND and a missing last name
  // ERROR_FILE_NOT_FOUND; 'c:\\docs' finds Docs ignoring case.
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST_F(FileAttributesTest, SettableBitsSurviveInAnotherProcess) {
  struct Case {
    const char* path;
    DWORD set;
    DWORD read_back;
  } cases[] = {
      {"C:\\Docs\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {"C:\\Docs\\a.txt", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {"C:\\Docs", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
      {"C:\\Docs", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
  };
  // The cases run in order on the same entries, each replacing the settable bits the one before
  // left. FILE_ATTRIBUTE_NORMAL clears them, and a folder reads back with FILE_ATTRIBUTE_DIRECTORY
  // although that bit was never set.
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFileAttributesA(c.path, c.set)) << c.path;
    // A separate process shares no memory with this one, so matching bits there show they were
    // written to the host file.
    ChildProcess child([&](ChildProcess&) { return GetFileAttributesA(c.path) == c.read_back ? 0 : 1; });
    EXPECT_EQ(child.Wait(), 0) << c.path << " set " << c.set;
  }
  // Read-only of a file is its permission bits; of a folder it does not stop writing into it.
  ASSERT_TRUE(SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY));
  struct stat st {};
  ASSERT_EQ(stat(machine_.Host('C', "Docs/a.txt").c_str(), &st), 0);
  // 0222 covers the owner, group and other write bits; none may remain.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_FALSE(SetFileAttributesA("C:\\Docs\\none", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileAttributesTest, FoldersAndDeletes) {
  // The parent is given as 'docs', but the host folder is created inside Docs, the spelling
  // already on disk.
  EXPECT_TRUE(CreateDirectoryA("C:\\docs\\New", nullptr));
  EXPECT_TRUE(HostExists(machine_.Host('C', "Docs/New")));
  // 'new' matches the existing 'New' ignoring case, so the name is taken.
  EXPECT_FALSE(CreateDirectoryA("C:\\Docs\\new", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\None\\New", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // DeleteFileA refuses a folder whatever its attributes; RemoveDirectoryA removes it once it is
  // empty, at the end.
  EXPECT_FALSE(DeleteFileA("C:\\Docs\\New"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA("C:\\Docs\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_NORMAL));
  // Clearing read-only restores the write permission, so the delete, given in upper case, now
  // succeeds.
  EXPECT_TRUE(DeleteFileA("C:\\DOCS\\A.TXT"));
  EXPECT_FALSE(HostExists(machine_.Host('C', "Docs/a.txt")));
  EXPECT_FALSE(DeleteFileA("C:\\Docs\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA("C:\\Docs\\New"));

  // No 8.3 names: an existing path is its own short form; a missing one has none.
  char buffer[MAX_PATH];
  // 'C:\\docs' has 7 characters: with room, the call returns the length without the NUL.
  EXPECT_EQ(GetShortPathNameA("C:\\docs", buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "C:\\docs");  // as given
  // A size of 7 leaves no room for the NUL, so 8 comes back and nothing is copied.
  EXPECT_EQ(GetShortPathNameA("C:\\docs", buffer, 7), 8u);  // no room for the NUL: the size needed
  // An absolute host path is checked with stat instead of being resolved as a Windows path, and
  // comes back unchanged.
  EXPECT_EQ(GetShortPathNameA(machine_.Host('C', "Docs").c_str(), buffer, sizeof buffer),
            machine_.Host('C', "Docs").size());
  EXPECT_EQ(GetShortPathNameA("C:\\Docs\\none.txt", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileAttributesTest, MoveFileExReplacesOnlyWhenAsked) {
  WriteHostFile(machine_.Host('C', "Docs/b.txt"), "b");
  // Without MOVEFILE_REPLACE_EXISTING, an existing target refuses the move.
  EXPECT_FALSE(MoveFileExA("C:\\Docs\\b.txt", "C:\\Docs\\a.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // 'A.TXT' resolves to the existing a.txt, so b.txt replaces it under the host name a.txt.
  // Write-through flushes Docs once, since both names share it.
  EXPECT_TRUE(MoveFileExA("C:\\Docs\\b.txt", "C:\\Docs\\A.TXT", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(testing::ReadHostFile(machine_.Host('C', "Docs/a.txt")), "b");
  EXPECT_FALSE(HostExists(machine_.Host('C', "Docs/b.txt")));
  // b.txt is gone after the move, so the source is missing.
  EXPECT_FALSE(MoveFileExA("C:\\Docs\\b.txt", "C:\\Docs\\c.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileAttributesTest, LinksAreReparsePointsAndAreDeletedThemselves) {
  std::string target = machine_.Host('C', "Docs/a.txt");
  ASSERT_EQ(symlink(target.c_str(), machine_.Host('C', "link").c_str()), 0);
  ASSERT_EQ(symlink(machine_.Host('C', "Docs").c_str(), machine_.Host('C', "dirlink").c_str()), 0);
  // The links are made on the host in the C: root. A link to a file reports only
  // FILE_ATTRIBUTE_REPARSE_POINT; a link to a folder adds FILE_ATTRIBUTE_DIRECTORY.
  EXPECT_EQ(GetFileAttributesA("C:\\link"), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA("C:\\dirlink"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  // Deleting removes the link itself, and its target stays.
  EXPECT_TRUE(DeleteFileA("C:\\link"));
  EXPECT_TRUE(HostExists(target));
}

}  // namespace
}  // namespace emberbox::platform
