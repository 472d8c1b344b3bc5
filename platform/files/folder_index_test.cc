#include "platform/files/folder_index.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::WriteHostFile;

TEST(FolderIndexTest, FollowsEveryChangeByAnyProcess) {
  testing::TempMachine machine;
  const std::string folder = machine.Host('C', "bin");
  testing::MakeHostFolders(folder);
  WriteHostFile(folder + "/Report.DOC", "");
  EXPECT_EQ(FindIgnoringCase(folder, "report.doc"), "Report.DOC");
  EXPECT_EQ(FindIgnoringCase(folder, "c1.txt"), "");

  // Another process creates, renames and deletes; the next lookups see each change.
  ChildProcess other([&folder](ChildProcess& self) {
    WriteHostFile(folder + "/C1.TXT", "");
    self.Send('1');
    self.Receive();
    std::filesystem::rename(folder + "/C1.TXT", folder + "/c2.txt");
    std::filesystem::remove(folder + "/Report.DOC");
    self.Send('2');
    self.Receive();
    // The child's own lookups start from its own index, not the parent's.
    return FindIgnoringCase(folder, "C2.TXT") == "c2.txt" ? 0 : 1;
  });
  ASSERT_EQ(other.Receive(), '1');
  EXPECT_EQ(FindIgnoringCase(folder, "c1.txt"), "C1.TXT");
  other.Send('g');
  ASSERT_EQ(other.Receive(), '2');
  EXPECT_EQ(FindIgnoringCase(folder, "c1.txt"), "");
  EXPECT_EQ(FindIgnoringCase(folder, "C2.TXT"), "c2.txt");
  EXPECT_EQ(FindIgnoringCase(folder, "report.doc"), "");
  other.Send('g');
  EXPECT_EQ(other.Wait(), 0);

  // Two names that differ only in case: the first in byte order.
  WriteHostFile(folder + "/a.txt", "");
  WriteHostFile(folder + "/A.TXT", "");
  EXPECT_EQ(FindIgnoringCase(folder, "a.Txt"), "A.TXT");

  // A folder replaced by another of the same name is read anew.
  std::filesystem::rename(folder, folder + "-old");
  testing::MakeHostFolders(folder);
  WriteHostFile(folder + "/New.txt", "");
  EXPECT_EQ(FindIgnoringCase(folder, "c2.txt"), "");
  EXPECT_EQ(FindIgnoringCase(folder, "new.TXT"), "New.txt");
  EXPECT_EQ(FindIgnoringCase(machine.Host('C', "missing"), "x"), "");
}

}  // namespace
}  // namespace emberbox::platform
