/*
 * Checks the trash-file functions from outside, with table-driven cases: .trashinfo texts that
 * must parse and the decoded path each gives, texts that must be refused with the exact reason
 * each gives, and the removal of one folder's line from a "directorysizes" text. Each table runs
 * in a loop, so a new case needs only a new row. The reasons are compared word for word, so
 * rewording a message in the parser means changing its rows here.
 */
#include "platform/files/trash_info.h"

#include <gtest/gtest.h>

namespace emberbox::platform {
namespace {

using namespace std::literals;

// The rows cover a plain absolute path, escapes that decode to bytes which are not valid UTF-8, a
// relative path that must decode "%25" to a literal '%', and a file that has leading blank lines
// and puts Path after DeletionDate.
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
  // Each row checks both the result and the decoded path; the parser's reason is printed on
  // failure so a rejected row shows why.
  for (const auto& c : cases) {
    TrashInfo info;
    std::string error;
    EXPECT_TRUE(ParseTrashInfo(c.text, &info, &error)) << c.text << ": " << error;
    EXPECT_EQ(info.path, c.path) << c.text;
  }
  // The rows compare only paths, so the date fields are checked once here: 2026-03-04T05:06:08
  // must give 2026, 3, 4, 5, 6 and 8 as written, with no time zone applied.
  TrashInfo info;
  std::string error;
  ASSERT_TRUE(ParseTrashInfo("[Trash Info]\nPath=/a\nDeletionDate=2026-03-04T05:06:08\n", &info, &error));
  EXPECT_EQ(info.deleted.year, 2026);
  EXPECT_EQ(info.deleted.month, 3);
  EXPECT_EQ(info.deleted.day, 4);
  EXPECT_EQ(info.deleted.hour, 5);
  EXPECT_EQ(info.deleted.minute, 6);
  EXPECT_EQ(info.deleted.second, 8);
}

// Several rows mark edges. 2026-02-29 is refused, while 2024-02-29 in the table above is accepted,
// so leap years are known. 24:00:00 is refused, so hours run 0 to 23. "%00" counts as a broken
// escape, like "%2" and "%zz". "%2E%2E" is refused as "..", so components are checked after
// decoding. The last row needs the sv suffix so the view keeps the embedded NUL; a plain literal
// would end there.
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
  // Every row must fail and must set exactly the expected reason.
  for (const auto& c : cases) {
    TrashInfo info;
    std::string error;
    EXPECT_FALSE(ParseTrashInfo(c.text, &info, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The text holds the target "Old%20Photos", "Old" (a prefix of the target's name), "Old%20Photos2"
// (the target as a prefix) and a line that is not three fields. Only the first line may go, so
// names match whole and after decoding, and malformed lines are kept.
TEST(TrashInfoTest, RemovesOnlyTheNamedFoldersSize) {
  const std::string_view text =
      "4096 1700000000 Old%20Photos\n12 1700000001 Old\n7 1700000002 Old%20Photos2\nbad line\n";
  bool removed = false;
  EXPECT_EQ(RemoveDirectorySize(text, "Old Photos", &removed),
            "12 1700000001 Old\n7 1700000002 Old%20Photos2\nbad line\n");
  EXPECT_TRUE(removed);
  // `removed` is true from the call above, so this also checks that the function writes false
  // itself; the text must come back unchanged byte for byte.
  EXPECT_EQ(RemoveDirectorySize(text, "Missing", &removed), text);
  EXPECT_FALSE(removed);
  // A last line without a line break is still removed, which leaves nothing.
  EXPECT_EQ(RemoveDirectorySize("1 2 last", "last", &removed), "");
  EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace emberbox::platform
