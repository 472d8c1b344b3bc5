/*
 * Tests OverwriteFile and ExpandFolders on a temporary machine whose drive C maps to host paths.
 * The fixture counts platform writes through the fault hook and checks that the cursor went from
 * hourglass back to default after each call. The cases cover block-sized writes, files that cannot
 * be opened, a file held by another process, injected write, flush and size failures,
 * breadth-first folder expansion with unreadable folders, the long path form near MAX_PATH, and
 * links to folders.
 */
#include "shred/overwrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/base/last_error.h"
#include "testing/held_file.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::shred {
namespace {

using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

class OverwriteTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Clearing the hook here means a test that leaves early through an ASSERT does not carry its
    // injected fault into the next test.
    platform::SetFaultHook({});
  }
  // Counts the writes that reach the platform while `body` runs.
  int CountWrites(const std::function<void()>& body) {
    int writes = 0;
    // The hook always returns false, so it never injects a fault. It only counts the points it is
    // asked about.
    platform::SetFaultHook([&writes](platform::FaultPoint p) {
      // The comparison yields a bool, which adds 1 for each kWrite point and 0 for any other
      // point.
      writes += p == platform::FaultPoint::kWrite;
      return false;
    });
    body();
    // The hook is cleared before returning, so writes made after `body` are not counted.
    platform::SetFaultHook({});
    return writes;
  }
  bool CursorBack() const {
    auto cursors = ui_->Events("cursor");
    // This needs at least one cursor event, the first being the hourglass and the last the
    // default. The real screen cursor must also be back to default, so an empty event list fails.
    return !cursors.empty() && cursors.back().text == "default" && cursors.front().text == "hourglass" &&
           platform::ui::ScreenCursor() == platform::ui::Cursor::kDefault;
  }

  TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(OverwriteTest, EveryByteInBlocksOf1024) {
  struct Case {
    size_t size;
    int writes;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {5000, 5}};
  for (const Case& c : cases) {
    // Each case rewrites the file with 'x', so the check below proves that every byte became 0xA5.
    WriteHostFile(machine_.Host('C', "f.bin"), std::string(c.size, 'x'));
    bool ok = false;
    EXPECT_EQ(CountWrites([&] { ok = OverwriteFile("C:\\f.bin", 0xA5); }), c.writes) << c.size;
    EXPECT_TRUE(ok) << c.size;
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "f.bin")), std::string(c.size, '\xA5')) << c.size;
    EXPECT_TRUE(CursorBack());
  }
}

TEST_F(OverwriteTest, FilesThatCannotBeOpenedFailAndSayWhy) {
  WriteHostFile(machine_.Host('C', "readonly.txt"), "keep");
  SetFileAttributesA("C:\\readonly.txt", FILE_ATTRIBUTE_READONLY);
  WriteHostFile(machine_.Host('C', "target.txt"), "keep");
  std::filesystem::create_symlink(machine_.Host('C', "target.txt"), machine_.Host('C', "link.txt"));
  ASSERT_EQ(mkfifo(machine_.Host('C', "fifo").c_str(), 0666), 0);
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\readonly.txt", ERROR_ACCESS_DENIED},
      {"C:\\link.txt", ERROR_CANT_ACCESS_FILE},
      {"C:\\fifo", ERROR_CANT_ACCESS_FILE},
  };
  for (const Case& c : cases) {
    // The recorded events are cleared so that CursorBack judges only this call's cursor changes.
    ui_->Clear();
    EXPECT_FALSE(OverwriteFile(c.path, 0)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_TRUE(CursorBack()) << c.path;
  }
  // The link fails to open, and its target keeps its content.
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "target.txt")), "keep");  // never written through the link
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "readonly.txt")), "keep");
}

TEST_F(OverwriteTest, AFileOpenInAnotherProcessFails) {
  WriteHostFile(machine_.Host('C', "busy.txt"), "keep");
  {
    // The holder shares only reading, so an open for writing by OverwriteFile is refused while it
    // lives.
    testing::HeldByAnotherProcess holder("C:\\busy.txt", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(OverwriteFile("C:\\busy.txt", 0));
    EXPECT_TRUE(CursorBack());
  }
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "busy.txt")), "keep");
}

TEST_F(OverwriteTest, AShortWriteFailsAndKeepsWhatWasWritten) {
  WriteHostFile(machine_.Host('C', "f.bin"), std::string(4096, 'x'));
  // The second write fails. The expected content shows that the first 1024 bytes and 512 bytes of
  // the second block landed, making 1536 zeros followed by the untouched 4096 - 1536 = 2560 bytes.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kWrite, 2));
  EXPECT_FALSE(OverwriteFile("C:\\f.bin", 0));
  platform::SetFaultHook({});
  // The first block, and half of the second, reached the file.
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "f.bin")), std::string(1536, '\0') + std::string(2560, 'x'));
  EXPECT_TRUE(CursorBack());
}

TEST_F(OverwriteTest, AFailedFlushOrSizeReadIsAFailedPass) {
  // A file whose size cannot be read has not been written, however empty it may look.
  for (platform::FaultPoint point : {platform::FaultPoint::kFlush, platform::FaultPoint::kFileSize}) {
    WriteHostFile(machine_.Host('C', "f.bin"), "data");
    platform::SetFaultHook(platform::FailNth(point, 1));
    EXPECT_FALSE(OverwriteFile("C:\\f.bin", 0)) << static_cast<int>(point);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    platform::SetFaultHook({});
  }
  // Neither failed run may have left a change in the file's content.
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "f.bin")), "data");
}

TEST_F(OverwriteTest, ExpandsBreadthFirst) {
  testing::MakeHostFolders(machine_.Host('C', "A/B/C"));
  WriteHostFile(machine_.Host('C', "A/f1"), "1");
  WriteHostFile(machine_.Host('C', "A/B/f2"), "2");
  WriteHostFile(machine_.Host('C', "A/B/C/.x"), "3");
  // Attributes do not make a folder a file.
  SetFileAttributesA("C:\\A\\B", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY |
                                     FILE_ATTRIBUTE_ARCHIVE);
  std::vector<std::string> folders, files;
  // The root is given without a trailing backslash and comes back with one. Each folder's files
  // are listed before those of its subfolders.
  ExpandFolders("C:\\A", folders, files);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\A\\", "C:\\A\\B\\", "C:\\A\\B\\C\\"}));
  // Hiding B listed it in A's .hidden, a file like any other.
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\A\\.hidden", "C:\\A\\f1", "C:\\A\\B\\f2", "C:\\A\\B\\C\\.x"}));

  folders = {"C:\\keep\\"};
  files = {"C:\\kept"};
  std::vector<UnreadFolder> unread;
  // An empty root only expands the folders already in the list. "C:\keep\" does not exist, so the
  // lists are unchanged and the folder is only recorded in `unread`.
  ExpandFolders("", folders, files, &unread);  // a folder that cannot be read adds nothing
  EXPECT_EQ(folders, std::vector<std::string>{"C:\\keep\\"});
  EXPECT_EQ(files, std::vector<std::string>{"C:\\kept"});
  ASSERT_EQ(unread.size(), 1u);  // but is told when asked
  EXPECT_EQ(unread[0].path, "C:\\keep\\");
  EXPECT_EQ(unread[0].error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  folders.clear();
  // With neither a root nor queued folders, nothing is added.
  ExpandFolders("", folders, files);
  EXPECT_TRUE(folders.empty());
}

TEST_F(OverwriteTest, PathsThatWouldReachMaxPathTakeTheLongForm) {
  // "C:\\A\\" and a name: a file path of 260 characters, a folder's search "C:\\A\\name\\*.*" of 260.
  const std::string file_259(254, 'b'), file_260(255, 'c'), folder_260(251, 'd');
  testing::MakeHostFolders(machine_.Host('C', "A/" + folder_260));
  WriteHostFile(machine_.Host('C', "A/" + file_259), "1");
  WriteHostFile(machine_.Host('C', "A/" + file_260), "2");
  WriteHostFile(machine_.Host('C', "A/" + folder_260 + "/f"), "3");
  std::vector<std::string> folders, files;
  ExpandFolders("C:\\A", folders, files);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\A\\", "\\\\?\\C:\\A\\" + folder_260 + "\\"}));
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\A\\" + file_259, "\\\\?\\C:\\A\\" + file_260,
                                             "\\\\?\\C:\\A\\" + folder_260 + "\\f"}));
  // Reached in that form, written like any other file.
  EXPECT_TRUE(OverwriteFile(files[2], 'x'));
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "A/" + folder_260 + "/f")), "x");
}

TEST_F(OverwriteTest, ALinkToAFolderIsAFileNeverEntered) {
  testing::MakeHostFolders(machine_.Host('C', "A"));
  WriteHostFile(machine_.Host('C', "A/f"), "1");
  // The link inside A points back at A, so entering it would loop.
  std::filesystem::create_directory_symlink(machine_.Host('C', "A"), machine_.Host('C', "A/loop"));
  std::vector<std::string> folders, files;
  ExpandFolders("C:\\A\\", folders, files);
  EXPECT_EQ(folders, std::vector<std::string>{"C:\\A\\"});
  // The order of a folder's own entries is not asserted, so the list is sorted first.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\A\\f", "C:\\A\\loop"}));
}

}  // namespace
}  // namespace emberbox::shred
