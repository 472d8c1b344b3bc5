#include "platform/files/hidden_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::HostExists;
using testing::MakeHostFolders;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

class HiddenListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHostFile(machine_.Host('C', "a.txt"), "a");
    WriteHostFile(machine_.Host('C', "b.txt"), "b");
  }
  std::string List() const { return ReadHostFile(machine_.Host('C', ".hidden")); }
  TempMachine machine_;
};

TEST_F(HiddenListTest, TheHiddenAttributeKeepsTheFoldersList) {
  // A list someone else keeps: its lines stay as they are, in their order, and so does its mode.
  WriteHostFile(machine_.Host('C', ".hidden"), "snap\nb.txt\n# notes\n");
  chmod(machine_.Host('C', ".hidden").c_str(), 0640);
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(List(), "snap\nb.txt\n# notes\na.txt\n");
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(List(), "snap\nb.txt\n# notes\na.txt\n");  // listed once
  struct stat st {};
  ASSERT_EQ(stat(machine_.Host('C', ".hidden").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(List(), "snap\nb.txt\n# notes\n");
  // A name the person listed is theirs: an attribute change that never hid it leaves it there.
  ASSERT_TRUE(SetFileAttributesA("C:\\b.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(List(), "snap\nb.txt\n# notes\n");
  for (const auto& entry : std::filesystem::directory_iterator(machine_.DriveFolder('C'))) {
    EXPECT_EQ(entry.path().filename().string().find("emberbox-tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(HiddenListTest, AListThatCannotBeReplacedStaysWhole) {
  WriteHostFile(machine_.Host('C', ".hidden"), "theirs\n");
  for (FaultPoint point : {FaultPoint::kCreate, FaultPoint::kRename}) {
    SetFaultHook(FailNth(point, 1));
    EXPECT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));  // the attribute itself is kept
    SetFaultHook({});
    EXPECT_EQ(List(), "theirs\n");
    ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", 0));
  }
  for (const auto& entry : std::filesystem::directory_iterator(machine_.DriveFolder('C'))) {
    EXPECT_EQ(entry.path().filename().string().find("emberbox-tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(HiddenListTest, AListOnlyOfOurNamesGoesWithThem) {
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(List(), "a.txt\n");
  EXPECT_TRUE(IsListedHidden(machine_.DriveFolder('C'), "a.txt"));
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", 0));
  EXPECT_FALSE(HostExists(machine_.Host('C', ".hidden")));
  // A name that cannot be a line is never listed.
  EXPECT_FALSE(ListHiddenName(machine_.DriveFolder('C'), "two\nlines", true));
  EXPECT_FALSE(HostExists(machine_.Host('C', ".hidden")));
}

TEST_F(HiddenListTest, TheBinFolderIsHiddenAndKeepsNoListAmongItsItems) {
  ASSERT_TRUE(CreateDirectoryA("C:\\EMBERIZE", nullptr));
  WriteHostFile(machine_.Host('C', "EMBERIZE/desktop.ini"), "");
  ASSERT_TRUE(SetFileAttributesA("C:\\EMBERIZE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA("C:\\EMBERIZE\\desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(List(), "EMBERIZE\n");
  EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/.hidden")));
  // A bin folder an earlier version hid is listed at its next preparation; other entries only when
  // their attribute comes or goes.
  std::remove(machine_.Host('C', ".hidden").c_str());
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  std::remove(machine_.Host('C', ".hidden").c_str());
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA("C:\\EMBERIZE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(List(), "EMBERIZE\n");
}

}  // namespace
}  // namespace emberbox::platform
