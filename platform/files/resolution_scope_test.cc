#include "platform/files/resolution_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/paths.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::MakeHostFolders;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

std::string ReadThrough(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(none)";
  char text[64] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  return std::string(text, read);
}

TEST(ResolutionScopeTest, TheProcesssOwnChangesOfFoldersAreSeenAtOnce) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "docs"));
  WriteHostFile(machine.Host('C', "docs/a.txt"), "a");
  ResolutionScope scope;
  EXPECT_EQ(ReadThrough("C:\\Docs\\a.txt"), "a");  // found ignoring case, and kept
  // A folder moved through the platform is found under its new name, and no longer under its old one.
  ASSERT_TRUE(MoveFileExA("C:\\docs", "C:\\moved", 0));
  EXPECT_EQ(ReadThrough("C:\\moved\\a.txt"), "a");
  EXPECT_EQ(ReadThrough("C:\\docs\\a.txt"), "(none)");
  // A folder removed and made again under the same name is the new one.
  ASSERT_TRUE(DeleteFileA("C:\\moved\\a.txt"));
  ASSERT_TRUE(RemoveDirectoryA("C:\\moved"));
  ASSERT_TRUE(CreateDirectoryA("C:\\moved", nullptr));
  HANDLE file = CreateFileA("C:\\moved\\b.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(std::filesystem::exists(machine.Host('C', "moved/b.txt")));
}

TEST(ResolutionScopeTest, AKeptFolderIsNeverLeftForALinkPutInItsPlace) {
  // Another process moves a folder that a scope keeps and puts a link out of the drive in its place:
  // within the scope, paths through it still reach the folder that was found, never the link's target.
  TempMachine machine;
  const std::string outside = machine.Host('C', "../outside");
  MakeHostFolders(outside);
  WriteHostFile(outside + "/secret.txt", "outside");
  MakeHostFolders(machine.Host('C', "box"));
  WriteHostFile(machine.Host('C', "box/secret.txt"), "inside");
  WriteHostFile(machine.Host('C', "box/other.txt"), "other");
  {
    ResolutionScope scope;
    EXPECT_EQ(ReadThrough("C:\\box\\other.txt"), "other");
    std::filesystem::rename(machine.Host('C', "box"), machine.Host('C', "box.old"));
    ASSERT_EQ(symlink(outside.c_str(), machine.Host('C', "box").c_str()), 0);
    EXPECT_EQ(ReadThrough("C:\\box\\secret.txt"), "inside");
  }
  // Without a scope the path is resolved again, and the link out of the drive is refused.
  ResolvedPath resolved;
  EXPECT_EQ(ResolveWindowsPath("C:\\box\\secret.txt", &resolved), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHostFile(outside + "/secret.txt"), "outside");
}

TEST(ResolutionScopeTest, AResolvedPathKeepsItsFolderWhateverIsForgottenMeanwhile) {
  // A path resolved before a folder change (of any thread) still reaches its own folder: its descriptor
  // is not closed, and so not handed out again for another folder, while the path holds it.
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "box"));
  MakeHostFolders(machine.Host('C', "other"));
  WriteHostFile(machine.Host('C', "box/a.txt"), "a");
  ResolutionScope scope;
  ResolvedPath first;
  ASSERT_EQ(ResolveWindowsPath("C:\\box\\a.txt", &first), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(first.parent_fd, AT_FDCWD);
  ForgetResolvedFolders();
  ResolvedPath second;
  ASSERT_EQ(ResolveWindowsPath("C:\\other\\b.txt", &second), static_cast<DWORD>(ERROR_SUCCESS));
  struct stat st {};
  EXPECT_EQ(fstatat(first.parent_fd, first.AtName(), &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_NE(first.parent_fd, second.parent_fd);
}

TEST(ResolutionScopeTest, NothingIsKeptOutsideAScopeOrAfterIt) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "one"));
  WriteHostFile(machine.Host('C', "one/f.txt"), "1");
  {
    ResolutionScope outer;
    {
      ResolutionScope inner;  // nested scopes share what is kept
      EXPECT_EQ(ReadThrough("C:\\one\\f.txt"), "1");
    }
    std::filesystem::rename(machine.Host('C', "one"), machine.Host('C', "two"));
    EXPECT_EQ(ReadThrough("C:\\one\\f.txt"), "1");  // still the folder found, through its descriptor
  }
  EXPECT_EQ(ReadThrough("C:\\one\\f.txt"), "(none)");
  EXPECT_EQ(ReadThrough("C:\\two\\f.txt"), "1");
}

}  // namespace
}  // namespace emberbox::platform
