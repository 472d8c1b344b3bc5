/*
 * Tests where a drive's bin folder lies and how it is guarded, driving the platform's Windows
 * calls on a TempMachine whose drive letters map to temporary host folders. BinPlaceTest makes a
 * bin the way the store does and checks the modes of what is made. It also runs a table of found
 * folders through FindBinPlace to see which are used, made private or refused. SharedDriveTest
 * turns D: into a sticky, world-writable folder owned by another uid, which needs root; without
 * root those tests are skipped.
 */
#include "platform/files/bin_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/last_error.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/find_file.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

namespace fs = std::filesystem;
using testing::HostExists;
using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

constexpr uid_t kOtherUser = 54321;  // no one's: a user other than the one running the test

// Returns 0 when the entry cannot be looked at, so a missing entry fails every mode expectation
// below.
mode_t ModeOf(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sorting makes the result independent of the host's directory order.
std::vector<std::string> RootNames(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // A do-while loop, because FindFirstFileA has already filled `data` with the first entry.
  do names.emplace_back(data.cFileName); while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

class BinPlaceTest : public ::testing::Test {
 protected:
  // What the bin makes, as the store prepares it: the folder, its index, its desktop.ini.
  static void MakeBin(char letter) {
    const std::string folder = std::string(1, letter) + ":\\EMBERIZE";
    // Made through CreateDirectoryA so that the bin's own rules apply: the owner-only mode and, on
    // a shared drive, the per-user host name.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    HANDLE index = CreateFileA((folder + "\\info.shr").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(index, INVALID_HANDLE_VALUE);
    CloseHandle(index);
    ASSERT_TRUE(WritePrivateProfileStringA(".ShellClassInfo", "CLSID", "{X}", (folder + "\\desktop.ini").c_str()));
  }

  TempMachine machine_;
};

TEST_F(BinPlaceTest, WhatTheBinMakesIsTheUsersAlone) {
  // A fixed umask gives 0755 outside the bin, so the 0700 and 0600 modes inside it can only come
  // from the bin's own rules.
  umask(022);
  MakeBin('C');
  EXPECT_EQ(ModeOf(machine_.Host('C', "EMBERIZE")), 0700u);
  EXPECT_EQ(ModeOf(machine_.Host('C', "EMBERIZE/info.shr")), 0600u);
  EXPECT_EQ(ModeOf(machine_.Host('C', "EMBERIZE/desktop.ini")), 0600u);
  ASSERT_TRUE(CreateDirectoryA("C:\\EMBERIZE\\DragOut", nullptr));
  EXPECT_EQ(ModeOf(machine_.Host('C', "EMBERIZE/DragOut")), 0700u);
  // Outside the bin, the user's own default.
  ASSERT_TRUE(CreateDirectoryA("C:\\Docs", nullptr));
  // 0777 masked by umask 022.
  EXPECT_EQ(ModeOf(machine_.Host('C', "Docs")), 0755u);
}

TEST_F(BinPlaceTest, FoldersFoundAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    std::function<void(const std::string& bin)> make;
    const char* refusal;  // "" when the folder is used
    // The host mode expected after a case that is used; for refused cases this value is not
    // checked.
    mode_t mode_after;
  } cases[] = {
      {"an earlier version's bin, made private", [](const std::string& bin) { MakeHostFolders(bin); chmod(bin.c_str(), 0755); }, "", 0700},
      {"writable by the user's own group", [](const std::string& bin) { MakeHostFolders(bin); chmod(bin.c_str(), 0770); }, nullptr, 0},
      {"writable by everyone", [](const std::string& bin) { MakeHostFolders(bin); chmod(bin.c_str(), 0777); },
       "can be changed by other users (mode 0777)", 0777},
      {"a link", [](const std::string& bin) { MakeHostFolders(bin + "-target"); fs::create_directory_symlink(bin + "-target", bin); },
       "is a link", 0777},
      {"a file", [](const std::string& bin) { WriteHostFile(bin, "x"); }, "is not a folder", 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh D:, and remove_all clears it at the end of the case, so no case sees
    // another case's folder.
    const std::string folder = machine_.AddDrive('D');
    const std::string bin = folder + "/EMBERIZE";
    umask(022);
    c.make(bin);
    const BinPlace place = FindBinPlace(folder);
    // The user's own group may write only where it is their private group.
    const bool used = c.refusal ? std::string(c.refusal).empty() : place.refusal.empty();
    // If the folder was used, it was tightened from 0770 to 0700. Otherwise the refusal must name
    // mode 0770.
    if (!c.refusal) {
      if (!used) EXPECT_NE(place.refusal.find("can be changed by other users (mode 0770)"), std::string::npos);
      else EXPECT_EQ(ModeOf(bin), 0700u);
      fs::remove_all(folder);
      continue;
    }
    EXPECT_EQ(place.refusal, c.refusal);
    // Asking through the Windows path shows that the refusal reaches path resolution, not only
    // FindBinPlace.
    const DWORD attributes = GetFileAttributesA("D:\\EMBERIZE");
    if (used) {
      EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(ModeOf(bin), c.mode_after);
      // Passed in lower case on purpose: DriveTable::Find upper-cases the letter.
      EXPECT_EQ(DriveBinProblem('d'), "");
    } else {
      // Nothing of the drive's bin resolves: nothing can be put there.
      EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      // Neither making the bin itself nor opening a file inside it gets through.
      EXPECT_FALSE(CreateDirectoryA("D:\\EMBERIZE", nullptr));
      HANDLE index = CreateFileA("D:\\EMBERIZE\\info.shr", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
      EXPECT_EQ(index, INVALID_HANDLE_VALUE);
      EXPECT_EQ(DriveBinProblem('d'), "the bin folder of D: (" + bin + ") " + c.refusal);
    }
    fs::remove_all(folder);
  }
}

// The cases below need a folder of another user: only root can make one.
class SharedDriveTest : public BinPlaceTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    shared_ = machine_.AddDrive('D');
    ASSERT_EQ(chown(shared_.c_str(), kOtherUser, kOtherUser), 0);
    // Sticky and world-writable, like /tmp. Because the root belongs to another user, FindBinPlace
    // picks the per-user folder name.
    chmod(shared_.c_str(), 01777);
    // The host name of this user's own bin on the shared drive.
    own_ = ".emberize-" + std::to_string(geteuid());
  }
  std::string shared_, own_;
};

TEST_F(SharedDriveTest, EachUserHasAFolderOfTheirOwn) {
  // Another user's bin, by the name earlier versions gave it.
  MakeHostFolders(shared_ + "/EMBERIZE");
  WriteHostFile(shared_ + "/EMBERIZE/D1.txt", "theirs");
  ASSERT_EQ(chown((shared_ + "/EMBERIZE").c_str(), kOtherUser, kOtherUser), 0);
  // Another user's EMBERIZE does not stand in the way, because the user can make their own folder
  // in the writable root.
  EXPECT_EQ(DriveBinProblem('D'), "");

  // D:\EMBERIZE lands in .emberize-UID on the host, not in the other user's EMBERIZE.
  MakeBin('D');
  EXPECT_EQ(ModeOf(shared_ + "/" + own_), 0700u);
  EXPECT_TRUE(HostExists(shared_ + "/" + own_ + "/info.shr"));
  EXPECT_FALSE(HostExists(shared_ + "/EMBERIZE/info.shr"));
  // D:\EMBERIZE now names the user's own folder, so the other user's file cannot be reached by
  // that name.
  EXPECT_EQ(GetFileAttributesA("D:\\EMBERIZE\\D1.txt"), INVALID_FILE_ATTRIBUTES);

  // The user's folder is X:\EMBERIZE both ways; the other one has a name of its own that leads to it.
  std::string windows, error;
  ASSERT_TRUE(HostToWindowsPath(shared_ + "/" + own_ + "/info.shr", &windows, &error)) << error;
  EXPECT_EQ(windows, "D:\\EMBERIZE\\info.shr");
  ASSERT_TRUE(HostToWindowsPath(shared_ + "/EMBERIZE/D1.txt", &windows, &error)) << error;
  // The other user's folder is shown under an escaped name of its own.
  EXPECT_NE(windows, "D:\\EMBERIZE\\D1.txt");
  std::string host;
  ASSERT_TRUE(ResolveExistingPath(windows, &host));
  EXPECT_EQ(host, shared_ + "/EMBERIZE/D1.txt");
  const std::vector<std::string> names = RootNames("D:\\*");
  // Only two root names are listed: EMBERIZE for the user's bin and the escaped name. The per-user
  // host name never appears.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "EMBERIZE");
  // substr(3) skips "D:\"; the text up to the next backslash is the root entry's name.
  EXPECT_EQ(names[1], windows.substr(3, windows.find('\\', 3) - 3));
}

TEST_F(SharedDriveTest, AFolderOfAnotherUserIsNeverUsed) {
  // Put in the user's place by someone else: refused, with its owner.
  MakeHostFolders(shared_ + "/" + own_);
  ASSERT_EQ(chown((shared_ + "/" + own_).c_str(), kOtherUser, kOtherUser), 0);
  chmod((shared_ + "/" + own_).c_str(), 0700);
  EXPECT_EQ(GetFileAttributesA("D:\\EMBERIZE"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(DriveBinProblem('D').find("(" + shared_ + "/" + own_ + ") belongs to another user"), std::string::npos)
      << DriveBinProblem('D');

  // On the user's own drive, an EMBERIZE that another user made.
  MakeHostFolders(machine_.Host('C', "EMBERIZE"));
  ASSERT_EQ(chown(machine_.Host('C', "EMBERIZE").c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(CreateDirectoryA("C:\\EMBERIZE\\x", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(SharedDriveTest, AnEarlierBinOfTheUserStaysTheirs) {
  // Created as the running user on a root owned by another user, with no .emberize-UID present: it
  // is taken as the user's earlier bin.
  MakeHostFolders(shared_ + "/EMBERIZE");
  chmod((shared_ + "/EMBERIZE").c_str(), 0755);
  WriteHostFile(shared_ + "/EMBERIZE/D1.txt", "mine");
  EXPECT_NE(GetFileAttributesA("D:\\EMBERIZE\\D1.txt"), INVALID_FILE_ATTRIBUTES);
  // The earlier bin is tightened from 0755 to 0700 when it is first used.
  EXPECT_EQ(ModeOf(shared_ + "/EMBERIZE"), 0700u);
  EXPECT_FALSE(HostExists(shared_ + "/" + own_));
}

}  // namespace
}  // namespace emberbox::platform
