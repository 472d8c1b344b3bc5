#include "platform/shell/shell_file_operation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/base/error_report.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "testing/held_file.h"
#include "platform/ui/message_box.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::HostExists;
using testing::MakeHostFolders;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

// Runs one operation the way the bin does: zeroed struct, one path per list in a zeroed 260-byte buffer.
int RunOp(UINT func, const char* from, const char* to = nullptr, FILEOP_FLAGS flags = 0) {
  char from_buffer[MAX_PATH] = {}, to_buffer[MAX_PATH] = {};
  std::strncpy(from_buffer, from, MAX_PATH - 2);
  if (to) std::strncpy(to_buffer, to, MAX_PATH - 2);
  SHFILEOPSTRUCTA op{};
  op.wFunc = func;
  op.pFrom = from_buffer;
  op.pTo = to ? to_buffer : nullptr;
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | flags;
  return SHFileOperationA(&op);
}

class ShellFileOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetErrorReporter([this](const std::string& caption, const std::string& text) {
      reports_.push_back(caption + ": " + text);
    });
    MakeHostFolders(machine_.Host('C', "Docs/Sub"));
    WriteHostFile(machine_.Host('C', "Docs/a.txt"), "a");
    WriteHostFile(machine_.Host('C', "Docs/Sub/b.txt"), "b");
  }
  void TearDown() override { SetErrorReporter(previous_); }

  TempMachine machine_;
  std::vector<std::string> reports_;
  ErrorReporter previous_;
};

TEST_F(ShellFileOperationTest, MovesFilesAndWholeFoldersByRenaming) {
  ino_t before = 0;
  struct stat st {};
  stat(machine_.Host('C', "Docs/a.txt").c_str(), &st);
  before = st.st_ino;
  EXPECT_EQ(RunOp(FO_MOVE, "C:\\docs\\A.txt", "C:\\EMBERIZE\\C1.txt"), 0);  // missing folders are made
  stat(machine_.Host('C', "EMBERIZE/C1.txt").c_str(), &st);
  EXPECT_EQ(st.st_ino, before);  // renamed, not copied

  EXPECT_EQ(RunOp(FO_MOVE, "C:\\Docs", "C:\\EMBERIZE\\C2"), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C2/Sub/b.txt")), "b");
  EXPECT_FALSE(HostExists(machine_.Host('C', "Docs")));

  // An existing file target is replaced without asking.
  WriteHostFile(machine_.Host('C', "old.txt"), "old");
  EXPECT_EQ(RunOp(FO_MOVE, "C:\\EMBERIZE\\C1.txt", "C:\\old.txt"), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "old.txt")), "a");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellFileOperationTest, FailuresLoseNothingAndSaySo) {
  // A folder moved into itself.
  EXPECT_EQ(RunOp(FO_MOVE, "C:\\Docs", "C:\\Docs\\Sub\\Inner"), DE_DESTSUBTREE);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Docs/Sub/b.txt")), "b");
  // Onto another drive's file system folder only by renaming: never a copy.
  std::string other = machine_.AddDrive('D');
  EXPECT_EQ(RunOp(FO_MOVE, "C:\\Docs\\a.txt", "D:\\a.txt"), 0);  // same host file system here
  EXPECT_EQ(RunOp(FO_MOVE, "D:\\a.txt", "C:\\Docs\\a.txt"), 0);
  if (HostExists("/dev/shm")) {
    // /dev/shm is another file system: the move fails and the item stays.
    std::string shm = "/dev/shm/emberbox-test-" + std::to_string(getpid());
    MakeHostFolders(shm);
    setenv("EMBERBOX_DRIVES", ("C: " + machine_.DriveFolder('C') + " fixed;M: " + shm + " ramdisk").c_str(), 1);
    EXPECT_NE(RunOp(FO_MOVE, "C:\\Docs\\a.txt", "M:\\a.txt"), 0);
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "Docs/a.txt")), "a");
    EXPECT_FALSE(HostExists(shm + "/a.txt"));
    std::filesystem::remove_all(shm);
  }
  EXPECT_NE(RunOp(FO_MOVE, "C:\\Docs\\none.txt", "C:\\x.txt"), 0);
  EXPECT_NE(RunOp(FO_DELETE, "C:\\Docs\\none.txt"), 0);
  ASSERT_GE(reports_.size(), 3u);
  EXPECT_EQ(reports_.back(),
            "Error Deleting File or Folder: Cannot delete none.txt: The system cannot find the file specified.");
}

// A move to a new name never replaces what has that name, file or folder, and says so without a
// message: the caller picks another name.
TEST_F(ShellFileOperationTest, AMoveToANewNameReplacesNothing) {
  MakeHostFolders(machine_.Host('C', "Bin/C2"));
  WriteHostFile(machine_.Host('C', "Bin/C1.txt"), "there");
  struct Case {
    const char* from;
    const char* to;
    int result;
  } cases[] = {
      {"C:\\Docs\\a.txt", "C:\\Bin\\C1.txt", static_cast<int>(ERROR_ALREADY_EXISTS)},  // a file has the name
      {"C:\\Docs\\a.txt", "C:\\Bin\\C2", static_cast<int>(ERROR_ALREADY_EXISTS)},      // a folder: not moved into
      {"C:\\Docs\\Sub", "C:\\Bin\\C1.txt", static_cast<int>(ERROR_ALREADY_EXISTS)},
      {"C:\\Docs\\a.txt", "C:\\Nowhere\\C1.txt", static_cast<int>(ERROR_PATH_NOT_FOUND)},  // no folder is made
      {"C:\\Docs\\a.txt", "C:\\Bin\\C|3.txt", static_cast<int>(ERROR_INVALID_NAME)},
      {"C:\\Docs\\a.txt", "C:\\Bin\\C3.txt", 0},
      {"C:\\Docs\\Sub", "C:\\Bin\\C4", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOp(FO_MOVE, c.from, c.to, FOF_NEWNAMEONLY), c.result) << c.from << " " << c.to;
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Bin/C1.txt")), "there");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Bin/C3.txt")), "a");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Bin/C4/b.txt")), "b");
  EXPECT_TRUE(std::filesystem::is_empty(machine_.Host('C', "Bin/C2")));
  // Only the failures that are no taken name are told.
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(ShellFileOperationTest, CopiesFilesLinksAndWholeFoldersLeavingTheSource) {
  symlink("a.txt", machine_.Host('C', "Docs/Sub/link").c_str());
  EXPECT_EQ(RunOp(FO_COPY, "C:\\Docs", "C:\\Copy"), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Copy/a.txt")), "a");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Copy/Sub/b.txt")), "b");
  char link[16] = {};
  EXPECT_EQ(readlink(machine_.Host('C', "Copy/Sub/link").c_str(), link, sizeof link - 1), 5);
  EXPECT_STREQ(link, "a.txt");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Docs/a.txt")), "a");
  // Into an existing folder, under its own name; never into itself.
  EXPECT_EQ(RunOp(FO_COPY, "C:\\Docs\\a.txt", "C:\\Copy\\Sub"), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Copy/Sub/a.txt")), "a");
  EXPECT_EQ(RunOp(FO_COPY, "C:\\Docs", "C:\\Docs\\Sub"), DE_DESTSUBTREE);
}

// Without FOF_NOCONFIRMATION a file in the way is replaced only after Yes; No leaves that item and goes
// on, Cancel ends the operation.
TEST_F(ShellFileOperationTest, AFileInTheWayIsReplacedOnlyAfterTheQuestion) {
  testing::ScriptedUi ui;
  MakeHostFolders(machine_.Host('C', "To"));
  WriteHostFile(machine_.Host('C', "To/a.txt"), "old a");
  WriteHostFile(machine_.Host('C', "To/b.txt"), "old b");
  WriteHostFile(machine_.Host('C', "Docs/b.txt"), "b");
  WriteHostFile(machine_.Host('C', "Docs/c.txt"), "c");
  const auto run = [](UINT func, const std::string& from) {
    SHFILEOPSTRUCTA op{};
    op.wFunc = func;
    op.pFrom = from.c_str();
    op.pTo = "C:\\To\0";
    op.fFlags = FOF_SILENT;
    return SHFileOperationA(&op);
  };
  const std::string three = std::string("C:\\Docs\\a.txt") + '\0' + "C:\\Docs\\b.txt" + '\0' + "C:\\Docs\\c.txt" + '\0';
  ui->Answer(IDNO);
  ui->Answer(IDYES);
  EXPECT_EQ(run(FO_MOVE, three), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "To/a.txt")), "old a");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "Docs/a.txt")), "a");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "To/b.txt")), "b");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "To/c.txt")), "c");
  ASSERT_EQ(ui->Events("message").size(), 2u);
  EXPECT_EQ(ui->Events("message")[0].form, "Confirm File Replace");
  EXPECT_NE(ui->Events("message")[0].text.find("'a.txt'"), std::string::npos);

  // Cancel ends it; with no answer the default, No, keeps the file.
  ui->Answer(IDCANCEL);
  EXPECT_EQ(run(FO_COPY, std::string("C:\\Docs\\a.txt") + '\0'), static_cast<int>(ERROR_CANCELLED));
  EXPECT_EQ(run(FO_COPY, std::string("C:\\Docs\\a.txt") + '\0'), 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "To/a.txt")), "old a");
}

TEST_F(ShellFileOperationTest, DeletesRecursivelyWithoutFollowingLinks) {
  std::string outside = machine_.root() + "/keep";
  MakeHostFolders(outside);
  WriteHostFile(outside + "/precious.txt", "p");
  ASSERT_EQ(symlink(outside.c_str(), machine_.Host('C', "Docs/Sub/link").c_str()), 0);
  ASSERT_TRUE(SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesA("C:\\Docs\\Sub", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(RunOp(FO_DELETE, "C:\\Docs"), 0);
  EXPECT_FALSE(HostExists(machine_.Host('C', "Docs")));
  EXPECT_EQ(ReadHostFile(outside + "/precious.txt"), "p");

  // A file another process holds without delete sharing stays.
  WriteHostFile(machine_.Host('C', "held.txt"), "h");
  {
    testing::HeldByAnotherProcess holder("C:\\held.txt", GENERIC_WRITE, FILE_SHARE_WRITE);
    ASSERT_TRUE(holder.opened());
    EXPECT_NE(RunOp(FO_DELETE, "C:\\held.txt"), 0);
    EXPECT_NE(RunOp(FO_MOVE, "C:\\held.txt", "C:\\moved.txt"), 0);
  }
  EXPECT_TRUE(HostExists(machine_.Host('C', "held.txt")));
  EXPECT_EQ(RunOp(FO_DELETE, "C:\\held.txt"), 0);
}

}  // namespace
}  // namespace emberbox::platform
