/*
 * Tests the trash-file functions against ".trashinfo" texts that trash programs write or that
 * break the format, against where a Path may lead, against the kinds of file ReadTrashFile meets
 * on disk, and against removal from "directorysizes". Each test runs a table of cases in a loop
 * and prints the case text or its description with each failure, so one broken case does not hide
 * the others.
 */
#include "desktop/trash_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "testing/temp_machine.h"

namespace emberbox::desktop {
namespace {

using namespace std::literals;

// Each case gives a text that must parse and the decoded Path it must yield.
TEST(TrashInfoTest, ReadsWhatTrashProgramsWrite) {
  struct Case {
    std::string_view text;
    const char* path;
  } cases[] = {
      {"[Trash Info]\nPath=/home/ada/notes.txt\nDeletionDate=2026-03-04T05:06:08\n", "/home/ada/notes.txt"},
      // gio and KDE encode blanks and non-ASCII; the path is bytes, UTF-8 or not.
      {"[Trash Info]\nPath=/home/ada/My%20Notes%C3%A9%FF.txt\nDeletionDate=2026-03-04T05:06:08",
       "/home/ada/My Notes\xC3\xA9\xFF.txt"},
      // Relative to the drive's top folder; CR LF, comments, blanks around '=', other keys and groups.
      {"# written by hand\r\n[Trash Info]\r\nPath = Docs/a%25b\r\nX-Other=1\r\nDeletionDate= 2024-02-29T23:59:59\r\n"
       "[Other]\r\nPath=/elsewhere\r\n",
       "Docs/a%b"},
      {"\n[Trash Info]\nDeletionDate=2026-12-31T00:00:00\nPath=%2Fx\n", "/x"},
  };
  // EXPECT rather than ASSERT, so every case runs even when an earlier one fails.
  for (const auto& c : cases) {
    TrashInfo info;
    std::string error;
    EXPECT_TRUE(ParseTrashInfo(c.text, &info, &error)) << c.text << ": " << error;
    // In the third case "%25" decodes to a single "%", and the later [Other] group's Path is
    // ignored; in the last, "%2F" turns into a leading '/', and DeletionDate may come before Path.
    EXPECT_EQ(info.path, c.path) << c.text;
  }
  TrashInfo info;
  std::string error;
  // The fields of a parsed date are checked once here, because the table above checks only the
  // path.
  ASSERT_TRUE(ParseTrashInfo("[Trash Info]\nPath=/a\nDeletionDate=2026-03-04T05:06:08\n", &info, &error));
  EXPECT_EQ(info.deleted.year, 2026);
  EXPECT_EQ(info.deleted.month, 3);
  EXPECT_EQ(info.deleted.day, 4);
  EXPECT_EQ(info.deleted.hour, 5);
  EXPECT_EQ(info.deleted.minute, 6);
  EXPECT_EQ(info.deleted.second, 8);
}

// Each case must fail with exactly the given reason, so a change to any message in ParseTrashInfo
// must be made here as well.
TEST(TrashInfoTest, RefusesWhatIsNotPlainlyATrashInfo) {
  struct Case {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"", "it has no [Trash Info] group"},
      {"Path=/a\n[Trash Info]\nDeletionDate=2026-03-04T05:06:08\n", "it does not start with [Trash Info]"},
      {"[Other]\n[Trash Info]\nPath=/a\nDeletionDate=2026-03-04T05:06:08\n", "its first group is not [Trash Info]"},
      {"[Trash Info]\nDeletionDate=2026-03-04T05:06:08\n", "it has no Path"},
      {"[Trash Info]\nPath=/a\n", "it has no DeletionDate"},
      {"[Trash Info]\nPath=/a\nPath=/b\nDeletionDate=2026-03-04T05:06:08\n", "Path appears twice"},
      {"[Trash Info]\nPath=/a%2\nDeletionDate=2026-03-04T05:06:08\n", "its Path has a broken %-escape"},
      {"[Trash Info]\nPath=/a%zz\nDeletionDate=2026-03-04T05:06:08\n", "its Path has a broken %-escape"},
      {"[Trash Info]\nPath=/a%00b\nDeletionDate=2026-03-04T05:06:08\n", "its Path has a broken %-escape"},
      {"[Trash Info]\nPath=\nDeletionDate=2026-03-04T05:06:08\n", "its Path is empty or holds . or .."},
      {"[Trash Info]\nPath=../etc/passwd\nDeletionDate=2026-03-04T05:06:08\n", "its Path is empty or holds . or .."},
      {"[Trash Info]\nPath=/a/%2E%2E/b\nDeletionDate=2026-03-04T05:06:08\n", "its Path is empty or holds . or .."},
      {"[Trash Info]\nPath=/a\nDeletionDate=2026-02-29T05:06:08\n",
       "its DeletionDate is not a date YYYY-MM-DDThh:mm:ss"},
      {"[Trash Info]\nPath=/a\nDeletionDate=20260304T05:06:08\n", "its DeletionDate is not a date YYYY-MM-DDThh:mm:ss"},
      {"[Trash Info]\nPath=/a\nDeletionDate=2026-03-04T24:00:00\n",
       "its DeletionDate is not a date YYYY-MM-DDThh:mm:ss"},
      {"[Trash Info]\nPath=/a\ngarbage\nDeletionDate=2026-03-04T05:06:08\n", "a line that is no key=value"},
      {"[Trash Info]\nPath=/a\0b\nDeletionDate=2026-03-04T05:06:08\n"sv, "it holds a NUL byte"},
  };
  // The "%2E%2E" case shows the "." and ".." check runs on the decoded path, and the 2026-02-29
  // case that 2026 is no leap year.
  for (const auto& c : cases) {
    TrashInfo info;
    std::string error;
    // The NUL case uses a string_view literal (sv), so the text keeps its bytes after the NUL
    // instead of ending there.
    EXPECT_FALSE(ParseTrashInfo(c.text, &info, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Each case gives the path, the base it is relative to, whether the trash is a drive's, and the
// expected host path or nullptr for a refusal.
TEST(TrashInfoTest, APathLeadsWhereTheTrashRulesSay) {
  struct Case {
    const char* what;
    const char* path;
    const char* base;
    bool drive_trash;
    const char* original;  // nullptr: refused
  } cases[] = {
      {"home trash, absolute", "/home/ada/notes.txt", "/home/ada/.local/share", false, "/home/ada/notes.txt"},
      {"home trash, relative to $XDG_DATA_HOME", "Docs/a.txt", "/home/ada/.local/share", false,
       "/home/ada/.local/share/Docs/a.txt"},
      {"drive trash, relative to its top", "Music/song.mp3", "/media/usb", true, "/media/usb/Music/song.mp3"},
      {"the root drive's trash", "etc/x", "/", true, "/etc/x"},
      {"a trailing slash", "Docs/", "/media/usb/", true, "/media/usb/Docs"},
      {"drive trash, absolute within its drive", "/media/usb/a.txt", "/media/usb", true, "/media/usb/a.txt"},
      // A stick from another machine may not name places on this one.
      {"drive trash, absolute elsewhere", "/home/ada/.bashrc", "/media/usb", true, nullptr},
      {"drive trash, a drive whose name starts the same", "/media/usb2/a", "/media/usb", true, nullptr},
      {"climbing out", "../../etc/passwd", "/media/usb", true, nullptr},
      {"relative to nothing known", "a.txt", "", false, nullptr},
  };
  for (const Case& c : cases) {
    std::string original, error;
    const bool followed = TrashOriginalPath(c.path, c.base, c.drive_trash, &original, &error);
    // A refusal must come with a reason, and an accepted path must match exactly, trailing '/'
    // removed.
    EXPECT_EQ(followed, c.original != nullptr) << c.what << ": " << error;
    if (c.original) {
      EXPECT_EQ(original, c.original) << c.what;
    } else {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

// Only a plain file is read; anything else is refused at once, a FIFO above all (nothing writes to it:
// a reader that opened it and waited would wait for ever).
TEST(TrashInfoTest, ReadsOnlyAPlainFileOfBoundedSize) {
  // mkdtemp fills in the X's in place, so the pattern must be a writable array, not a literal.
  char pattern[] = "/tmp/emberbox-trash-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  testing::WriteHostFile(folder + "/plain.trashinfo", "[Trash Info]\n");
  // 101 bytes, so the limits of 101 and 100 below fall exactly on both sides of the inclusive
  // bound.
  testing::WriteHostFile(folder + "/large", std::string(101, 'x'));
  // The FIFO has no writer, so a plain blocking open of it would never return.
  ASSERT_EQ(mkfifo((folder + "/fifo.trashinfo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder + "/plain.trashinfo", folder + "/link.trashinfo");
  std::filesystem::create_directory(folder + "/folder.trashinfo");
  struct Case {
    const char* name;
    size_t limit;
    const char* error;  // "" for a file read
  } cases[] = {
      {"plain.trashinfo", 100, ""},
      {"large", 101, ""},
      {"large", 100, "it is larger than 100 bytes"},
      {"fifo.trashinfo", 100, "it is a FIFO, not a file"},
      {"link.trashinfo", 100, "it is a link, not a file"},
      {"folder.trashinfo", 100, "it is a folder, not a file"},
      {"missing", 100, "No such file or directory"},
  };
  // Each read runs on its own thread with a 10 second bound, so a reader that waits fails the test
  // instead of hanging it.
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    std::string text, error;
    auto read = std::async(std::launch::async, [&] { return ReadTrashFile(path, c.limit, &text, &error); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the reader go (a writer opens the FIFO and closes it) before failing.
      close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
      // The lambda holds text and error by reference, so the test waits for it to end before they
      // go out of scope.
      read.wait();
      ADD_FAILURE() << c.name << ": the read waited";
      continue;
    }
    // An empty expected error means the read must succeed; "missing" expects the system's text for
    // ENOENT from lstat.
    EXPECT_EQ(read.get(), *c.error == '\0') << c.name << ": " << error;
    EXPECT_EQ(error, c.error) << c.name;
    if (*c.error) {
      // On every refusal the text must be empty, even for "large", which ReadOpenFile may have
      // read partly.
      EXPECT_EQ(text, "") << c.name;
    }
  }
  std::string text, error;
  // The content of a good read is checked once here, outside the table, which checks only results
  // and errors.
  ASSERT_TRUE(ReadTrashFile(folder + "/plain.trashinfo", 100, &text, &error));
  EXPECT_EQ(text, "[Trash Info]\n");
  // Removes the FIFO, link and folder with the files, so nothing is left behind in /tmp.
  std::filesystem::remove_all(folder);
}

// The sizes file holds a name that is a prefix of others, to show matching is on the whole decoded
// name.
TEST(TrashInfoTest, RemovesOnlyTheNamedFoldersSize) {
  const std::string_view text =
      "4096 1700000000 Old%20Photos\n12 1700000001 Old\n7 1700000002 Old%20Photos2\nbad line\n";
  bool removed = false;
  EXPECT_EQ(RemoveDirectorySize(text, "Old Photos", &removed),
            "12 1700000001 Old\n7 1700000002 Old%20Photos2\nbad line\n");
  EXPECT_TRUE(removed);
  // With no line removed, the text comes back unchanged and removed is set to false even though it
  // was true before.
  EXPECT_EQ(RemoveDirectorySize(text, "Missing", &removed), text);
  EXPECT_FALSE(removed);
  // A last line without a newline is removed whole, leaving nothing.
  EXPECT_EQ(RemoveDirectorySize("1 2 last", "last", &removed), "");
  EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace emberbox::desktop
