/*
 * Tests for the path functions, each run against a TempMachine whose drives are host folders.
 * SplitWindowsPath is checked on text alone. ResolveWindowsPath is checked against entries made on
 * disk: case folding, names Windows cannot hold, missing parts and links that would leave the
 * drive. FinalWindowsPath and HostToWindowsPath are checked on the way back to Windows names,
 * including nested drives and links named last.
 */
#include "platform/files/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

TEST(SplitWindowsPathTest, CleansAndRefuses) {
  struct Case {
    const char* path;
    DWORD error;
    // Empty for a path naming the drive root, since no component is left after cleaning.
    const char* joined;  // components joined by '|'
  } cases[] = {
      {"C:\\Docs\\a.txt", ERROR_SUCCESS, "Docs|a.txt"},
      {"c:/Docs//a.txt", ERROR_SUCCESS, "Docs|a.txt"},
      {"C:\\", ERROR_SUCCESS, ""},
      {"C:", ERROR_SUCCESS, ""},
      {"C:\\a\\.\\b\\..\\c", ERROR_SUCCESS, "a|c"},
      {"C:\\name. \\x", ERROR_SUCCESS, "name|x"},
      {"C:\\..", ERROR_ACCESS_DENIED, ""},
      {"C:\\a\\..\\..\\etc", ERROR_ACCESS_DENIED, ""},
      {"\\\\server\\share\\a", ERROR_BAD_NETPATH, ""},
      {"Docs\\a.txt", ERROR_INVALID_NAME, ""},
      {"1:\\a", ERROR_INVALID_NAME, ""},
      {"C:\\a*b", ERROR_INVALID_NAME, ""},
      {"C:\\a\"b", ERROR_INVALID_NAME, ""},
      {"C:\\a\x01", ERROR_INVALID_NAME, ""},
      {"C:\\a|b", ERROR_INVALID_NAME, ""},
      {"\\\\?\\C:\\Docs\\a.txt", ERROR_SUCCESS, "Docs|a.txt"},
      {"\\\\?\\C:", ERROR_SUCCESS, ""},
      {"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH, ""},
      {"\\\\?\\Docs", ERROR_INVALID_NAME, ""},
      {"\\\\?\\C:\\a?b", ERROR_INVALID_NAME, ""},
  };
  for (const auto& c : cases) {
    char letter = 0;
    std::vector<std::string> parts;
    EXPECT_EQ(SplitWindowsPath(c.path, Wildcards::kRefused, &letter, &parts), c.error) << c.path;
    // ERROR_SUCCESS is zero, so any other code skips the component and letter checks for that
    // case.
    if (c.error) continue;
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : "|") + p;
    EXPECT_EQ(joined, c.joined) << c.path;
    // Every success case names drive C, in either case ("c:/Docs//a.txt" too), so the letter comes
    // back upper case.
    EXPECT_EQ(letter, 'C');
  }
  char letter;
  std::vector<std::string> parts;
  // A wildcard passes only in the last component with kInLastComponent; the same '*' one folder
  // higher is still refused.
  EXPECT_EQ(SplitWindowsPath("C:\\a\\*.txt", Wildcards::kInLastComponent, &letter, &parts), ERROR_SUCCESS);
  EXPECT_EQ(SplitWindowsPath("C:\\*\\b.txt", Wildcards::kInLastComponent, &letter, &parts), ERROR_INVALID_NAME);
  // "C:\" is 3 characters plus 256 'x' gives 259, one below MAX_PATH (260), so it passes; adding
  // "y" reaches 260 and is refused.
  std::string longest = "C:\\" + std::string(256, 'x');  // 259 characters
  EXPECT_EQ(SplitWindowsPath(longest, Wildcards::kRefused, &letter, &parts), ERROR_SUCCESS);
  EXPECT_EQ(SplitWindowsPath(longest + "y", Wildcards::kRefused, &letter, &parts), ERROR_FILENAME_EXCED_RANGE);
  // The long form has no such limit.
  std::string deep = "\\\\?\\C:";
  // 40 components of 100 characters after the 6-character "\\?\C:" give 4046 characters, far past
  // MAX_PATH, yet the long form accepts them.
  for (int i = 0; i < 40; ++i) deep += "\\" + std::string(100, 'd');
  EXPECT_EQ(SplitWindowsPath(deep, Wildcards::kRefused, &letter, &parts), ERROR_SUCCESS);
  // All 40 components survive, so nothing is dropped or merged when a long-form path is cleaned.
  EXPECT_EQ(parts.size(), 40u);
}

TEST(ResolveWindowsPathTest, FindsComponentsIgnoringCase) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Docs/Sub"));
  WriteHostFile(machine.Host('C', "Docs/Sub/Report.TXT"), "x");
  WriteHostFile(machine.Host('C', "Docs/exact.txt"), "x");
  // Both spellings exist, so the exact-match-first rule and the case-insensitive fallback can be
  // told apart.
  WriteHostFile(machine.Host('C', "Docs/EXACT.txt"), "x");
  MakeHostFolders(machine.Host('C', "Docs/a: b"));
  // These host names hold ':', '?', a trailing dot and a byte that is not valid text, which
  // Windows cannot hold as written; they are reached below by their Windows names.
  for (const char* odd : {"q?.txt", "trailing.", "\xFF.bin"}) WriteHostFile(machine.Host('C', std::string("Docs/a: b/") + odd), "x");

  struct Case {
    const char* path;
    DWORD missing;
    const char* host;  // relative to C:'s folder
  } cases[] = {
      {"c:\\docs\\sub\\report.txt", ERROR_SUCCESS, "Docs/Sub/Report.TXT"},
      {"C:\\DOCS\\SUB", ERROR_SUCCESS, "Docs/Sub"},
      {"C:\\Docs\\EXACT.txt", ERROR_SUCCESS, "Docs/EXACT.txt"},  // the exact name wins
      {"C:\\Docs\\exact.TXT", ERROR_SUCCESS, "Docs/EXACT.txt"},  // else the first in byte order
      {"C:\\docs\\new.txt", ERROR_FILE_NOT_FOUND, "Docs/new.txt"},
      {"C:\\docs\\none\\new.txt", ERROR_PATH_NOT_FOUND, "Docs/none/new.txt"},
      {"C:\\docs\\exact.txt\\x", ERROR_PATH_NOT_FOUND, "Docs/exact.txt/x"},
      // Names Windows cannot hold, by their Windows names, ignoring case too.
      {"C:\\docs\\a\uF03A b\\Q\uF03F.TXT", ERROR_SUCCESS, "Docs/a: b/q?.txt"},
      {"C:\\Docs\\a\uF03A b\\trailing\uF02E", ERROR_SUCCESS, "Docs/a: b/trailing."},
      {"C:\\Docs\\a\uF03A b\\\uF0FF.bin", ERROR_SUCCESS, "Docs/a: b/\xFF.bin"},
      {"C:\\Docs\\a\uF03A b\\new\uF03F", ERROR_FILE_NOT_FOUND, "Docs/a: b/new?"},
      {"C:\\Docs\\\uF02E\uF02E", ERROR_FILE_NOT_FOUND, "Docs/\uF02E\uF02E"},  // never ".."
      {"\\\\?\\c:\\docs\\sub\\report.txt", ERROR_SUCCESS, "Docs/Sub/Report.TXT"},
  };
  for (const auto& c : cases) {
    ResolvedPath resolved;
    // A missing entry is not a failure, so every case resolves, and how much is missing is read
    // from `missing`.
    ASSERT_EQ(ResolveWindowsPath(c.path, &resolved), ERROR_SUCCESS) << c.path;
    EXPECT_EQ(resolved.missing, c.missing) << c.path;
    // Folders that exist come back in their on-disk spelling ("docs" becomes "Docs"), while a
    // missing last component keeps the spelling given ("new.txt").
    EXPECT_EQ(resolved.host, machine.Host('C', c.host)) << c.path;
  }
  ResolvedPath root;
  ASSERT_EQ(ResolveWindowsPath("c:\\", &root), ERROR_SUCCESS);
  EXPECT_TRUE(root.is_root);
  EXPECT_EQ(root.host, machine.DriveFolder('C'));
  // Q: is not one of the machine's drives.
  EXPECT_EQ(ResolveWindowsPath("Q:\\a", &root), ERROR_INVALID_DRIVE);
}

TEST(ResolveWindowsPathTest, NeverLeavesTheDrive) {
  TempMachine machine;
  std::string outside = machine.root() + "/outside";
  MakeHostFolders(outside);
  WriteHostFile(outside + "/secret.txt", "x");
  MakeHostFolders(machine.Host('C', "inner"));
  ASSERT_EQ(symlink(outside.c_str(), machine.Host('C', "out").c_str()), 0);
  // "out" leads to a folder beside the drive, "in" to a folder on it, and "file-link" to a file
  // outside it.
  ASSERT_EQ(symlink(machine.Host('C', "inner").c_str(), machine.Host('C', "in").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), machine.Host('C', "file-link").c_str()), 0);

  ResolvedPath resolved;
  // The link "out" is an intermediate component pointing off the drive, so the whole path is
  // refused.
  EXPECT_EQ(ResolveWindowsPath("C:\\out\\secret.txt", &resolved), ERROR_ACCESS_DENIED);
  // The two ".." climb above the drive root lexically, before any lookup, in both the short and
  // the long form.
  EXPECT_EQ(ResolveWindowsPath("C:\\inner\\..\\..\\outside", &resolved), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ResolveWindowsPath("\\\\?\\C:\\inner\\..\\..\\outside", &resolved), ERROR_ACCESS_DENIED);
  // A link that stays on the drive is followed.
  ASSERT_EQ(ResolveWindowsPath("C:\\in\\x.txt", &resolved), ERROR_SUCCESS);
  EXPECT_EQ(resolved.host, machine.Host('C', "inner/x.txt"));
  // The last component is the link itself, never its target.
  ASSERT_EQ(ResolveWindowsPath("C:\\file-link", &resolved), ERROR_SUCCESS);
  EXPECT_EQ(resolved.host, machine.Host('C', "file-link"));
  // Resolution succeeded only because the last component is not followed; its target really lies
  // outside the drive.
  EXPECT_FALSE(FollowsInside(resolved.host, resolved.root));

  // The Windows path a path leads to: the links on the way followed, the last name kept as it is.
  MakeHostFolders(machine.Host('C', "inner/a: b"));
  struct Case {
    const char* path;
    DWORD error;
    const char* final_path;
  } cases[] = {
      {"C:\\in\\x.txt", ERROR_SUCCESS, "C:\\inner\\x.txt"},
      {"c:\\IN\\a\uF03A b\\in", ERROR_SUCCESS, "C:\\inner\\a\uF03A b\\in"},
      {"C:\\in", ERROR_SUCCESS, "C:\\in"},
      {"C:\\out\\secret.txt", ERROR_ACCESS_DENIED, ""},
      {"C:\\", ERROR_INVALID_NAME, ""},
  };
  for (const Case& c : cases) {
    std::string final_path;
    EXPECT_EQ(FinalWindowsPath(c.path, &final_path), c.error) << c.path;
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(final_path, c.final_path) << c.path;
    }
  }
}

TEST(HostToWindowsPathTest, MapsThroughTheLongestDrivePrefix) {
  TempMachine machine;
  // AddDrive returns the host folder of the new drive D:.
  std::string d = machine.AddDrive('D');
  // A drive nested inside another: the longer prefix wins.
  MakeHostFolders(machine.Host('C', "nested"));
  // E: is declared on a folder inside C:'s folder, so a path under "nested" matches both drives
  // and the longer prefix must win.
  setenv("EMBERBOX_DRIVES",
         ("C: " + machine.DriveFolder('C') + " fixed;E: " + machine.Host('C', "nested") + " removable;D: " + d +
          " fixed")
             .c_str(),
         1);
  WriteHostFile(d + "/b.txt", "x");
  ASSERT_EQ(symlink(d.c_str(), machine.Host('C', "to-d").c_str()), 0);
  // "to-d" leads to D:'s folder; "outside" leads to a host file that belongs to no drive.
  ASSERT_EQ(symlink("/etc/hostname", machine.Host('C', "outside").c_str()), 0);
  struct Case {
    std::string host;
    const char* windows;  // null: an error
    const char* error;
  } cases[] = {
      {machine.Host('C', "a/b.txt"), "C:\\a\\b.txt", nullptr},
      {machine.Host('C', "nested/x"), "E:\\x", nullptr},
      {machine.DriveFolder('C'), "C:\\", nullptr},
      {d + "/./b.txt", "D:\\b.txt", nullptr},
      {machine.Host('C', "a/../c"), "C:\\c", nullptr},
      {machine.root() + "/elsewhere", nullptr, "lies outside every drive"},
      // Every name has a Windows name.
      {machine.Host('C', "a:b/dot."), "C:\\a\uF03Ab\\dot\uF02E", nullptr},
      {machine.Host('C', "\xFF"), "C:\\\uF0FF", nullptr},
      {machine.Host('C', "NUL.txt"), "C:\\NUL.txt", nullptr},
      {machine.Host('C', std::string(300, 'x')), nullptr, "characters"},
      {machine.Host('C', std::string(100, ':')), nullptr, "characters"},
      // A link named last stands for itself; the links above it are resolved.
      {machine.Host('C', "to-d"), "C:\\to-d", nullptr},
      {machine.Host('C', "to-d/"), "C:\\to-d", nullptr},
      {machine.Host('C', "to-d/b.txt"), "D:\\b.txt", nullptr},
      {machine.Host('C', "to-d/."), "D:\\", nullptr},
      {machine.Host('C', "to-d/.."), nullptr, "lies outside every drive"},  // the target's parent
      {machine.Host('C', "outside"), "C:\\outside", nullptr},
  };
  for (const auto& c : cases) {
    std::string windows, error;
    bool ok = HostToWindowsPath(c.host, &windows, &error);
    if (c.windows) {
      EXPECT_TRUE(ok) << c.host << ": " << error;
      EXPECT_EQ(windows, c.windows);
    } else {
      EXPECT_FALSE(ok) << c.host;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // A folder to put things in: a link named last is followed.
  std::string windows, error;
  // With kFollowed the link "to-d" is replaced by its target, D:'s root.
  ASSERT_TRUE(HostToWindowsPath(machine.Host('C', "to-d"), &windows, &error, LastLink::kFollowed)) << error;
  EXPECT_EQ(windows, "D:\\");
  // Followed, "outside" leads off every drive and is refused, while kept (above) it maps to
  // C:\outside.
  EXPECT_FALSE(HostToWindowsPath(machine.Host('C', "outside"), &windows, &error, LastLink::kFollowed));
}

}  // namespace
}  // namespace emberbox::platform
