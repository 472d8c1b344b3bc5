/*
 * Checks the find calls and the folder reads against host files made under a TempMachine's drive
 * C. Cases cover the DOS wildcard rules, the order of a listing and its "." and "..", lookups by
 * one name that keep the case on disk, the error of each failed find, and host names that every
 * read must report under the same Windows names. They also cover sizes above 32 bits and
 * FolderEntry values that must equal the find's data for the same entry.
 */
#include "platform/files/find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/files/file_attributes.h"
#include "platform/files/host_names.h"
#include "platform/base/last_error.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

// Gives the cFileName of every entry in the order the find hands them out; a failed FindFirstFileA
// gives an empty vector, which is also what a pattern matching nothing gives.
std::vector<std::string> FindAll(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(data.cFileName);
  while (FindNextFileA(h, &data));
  // The loop must have ended at the real end of the list, not on some other error partway through
  // it.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(h);
  return names;
}

// "*.*" matches "README" through its own shortcut and "name.*" matches "name" through the dot-star
// fallback; "a.txt.bak" fails "*.txt" because the whole name must be used up.
TEST(MatchesWildcardTest, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true}, {"*", ".x", true},       {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true}, {"a?c", "ac", false},
      {"C*.doc", "c12.DOC", true}, {"name.*", "name", true}, {"name.*", "name.x", true},
      {"*.shr", "info.shr", true}, {"x*y*z", "xaybz", true}, {"x*y*z", "xayb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FindFileTest, ListsAFolder) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Bin/Sub"));
  WriteHostFile(machine.Host('C', "Bin/b.txt"), "12345");
  WriteHostFile(machine.Host('C', "Bin/A.doc"), "");
  WriteHostFile(machine.Host('C', "Bin/bad\\name"), "");  // reported under its Windows name
  WriteHostFile(machine.Host('C', "top.txt"), "");

  // "." and ".." come first, then the rest sorted ignoring case, so "Sub" follows "bad…" and
  // "b.txt" despite its capital; the lowercase "bin" still finds the folder "Bin".
  EXPECT_EQ(FindAll("C:\\bin\\*.*"), (std::vector<std::string>{".", "..", "A.doc", "b.txt", "bad\uF05Cname", "Sub"}));
  EXPECT_EQ(FindAll("C:\\Bin\\*.TXT"), (std::vector<std::string>{"b.txt"}));
  // The drive's root has no "." and "..".
  EXPECT_EQ(FindAll("C:\\*"), (std::vector<std::string>{"Bin", "top.txt"}));

  WIN32_FIND_DATAA data;
  // Without wildcards the path names exactly one entry, so the FindNextFileA below must fail.
  HANDLE h = FindFirstFileA("C:\\BIN\\B.TXT", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "b.txt");  // the name on disk
  EXPECT_EQ(data.nFileSizeLow, 5u);
  // A plain file's attributes must be exactly FILE_ATTRIBUTE_NORMAL, with no other bit set.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(FindNextFileA(h, &data));
  FindClose(h);

  h = FindFirstFileA("C:\\Bin\\Sub", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  // A trailing separator and the bare root both give ERROR_FILE_NOT_FOUND; a missing folder gives
  // ERROR_PATH_NOT_FOUND with or without wildcards.
  struct Case {
    const char* pattern;
    DWORD error;
  } failures[] = {
      {"C:\\Bin\\*.xls", ERROR_FILE_NOT_FOUND},
      {"C:\\Bin\\none.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\None\\*.*", ERROR_PATH_NOT_FOUND},
      {"C:\\None\\a.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\Bin\\", ERROR_FILE_NOT_FOUND},
      {"C:\\", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE) << c.pattern;
    EXPECT_EQ(GetLastError(), c.error) << c.pattern;
  }
}

// Every entry is seen under its Windows name by every way of reading a folder, and found by it, so
// that nothing in a folder is left out of what is done to the folder.
TEST(FindFileTest, NamesWindowsCannotHoldAreSeenUnderTheirWindowsNames) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Bin/a: b"));
  const std::string long_name(100, ':');  // its Windows name is 300 bytes: too long for cFileName
  for (const std::string name : {"q?.txt", "trailing.", "\xFF\xFE.bin", "NUL.txt", "x\uF03A", "plain.txt"}) {
    WriteHostFile(machine.Host('C', "Bin/" + name), name);
  }
  WriteHostFile(machine.Host('C', "Bin/" + long_name), "");
  // Sorted by bytes for comparison with sorted(); long_name is absent because its Windows name
  // does not fit cFileName.
  const std::vector<std::string> expected = {"NUL.txt", "a\uF03A b", "plain.txt", "q\uF03F.txt", "trailing\uF02E",
                                             "x\uF0EF\uF080\uF0BA", "\uF0FF\uF0FE.bin"};
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };

  std::vector<std::string> names = FindAll("C:\\Bin\\*");
  // Relies on "." and ".." always being the first two entries of a non-root listing.
  names.erase(names.begin(), names.begin() + 2);  // "." and ".."
  EXPECT_EQ(sorted(names), expected);
  ASSERT_TRUE(ReadFolderNames("C:\\Bin", &names));
  EXPECT_EQ(sorted(names), expected);
  names.clear();
  ASSERT_TRUE(VisitFolderNames("C:\\Bin", [&names](std::string_view name) { names.emplace_back(name); }));
  EXPECT_EQ(sorted(names), expected);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ReadFolderEntries("C:\\Bin", &entries));
  names.clear();
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(sorted(names), expected);
  // Matching ignores case, and "trailing." does not end in ".txt" once mapped, so only these three
  // match.
  EXPECT_EQ(FindAll("C:\\Bin\\*.TXT"), (std::vector<std::string>{"NUL.txt", "plain.txt", "q\uF03F.txt"}));

  std::vector<bool> found;
  // Mapped names are found ignoring case; "q?.txt" is an entry's host spelling, yet it is reported
  // absent because it lacks the form of a Windows name, and "trailing" names no entry at all.
  ASSERT_TRUE(FindFolderNames("C:\\Bin", {"Q\uF03F.TXT", "q?.txt", "TRAILING\uF02E", "trailing", "\uF0FF\uF0FE.BIN"}, &found));
  EXPECT_EQ(found, (std::vector<bool>{true, false, true, false, true}));

  // Each name found is the entry's own: its content, and its Windows name back.
  for (const std::string& name : expected) {
    const std::string path = "C:\\Bin\\" + name;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path.c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    FindClose(h);
    EXPECT_EQ(data.cFileName, name);
    // The folder is skipped because its size is not the length of its name.
    if (name != "a\uF03A b") {
      // Each file holds its own host name as content, so its size proves the Windows name led back
      // to that very entry.
      EXPECT_EQ(data.nFileSizeLow, HostNameOf(name).size()) << name;
    }
  }
}

TEST(FindFileTest, SizesBeyond4GiB) {
  TempMachine machine;
  std::string path = machine.Host('C', "sparse.bin");
  WriteHostFile(path, "");
  // 2^32 + 10 bytes, made by truncate without writing data: the high word must be 1 and the low
  // word 10.
  ASSERT_EQ(truncate(path.c_str(), (1LL << 32) + 10), 0);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\sparse.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(data.nFileSizeHigh, 1u);
  EXPECT_EQ(data.nFileSizeLow, 10u);
}

TEST(FindFileTest, FolderEntriesAgreeWithTheFind) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Bin/Sub"));
  WriteHostFile(machine.Host('C', "Bin/b.txt"), "12345");
  WriteHostFile(machine.Host('C', "Bin/bad\\name"), "");  // reported under its Windows name
  ASSERT_EQ(symlink("Sub", machine.Host('C', "Bin/link").c_str()), 0);  // the link itself, not its folder

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ReadFolderEntries("C:\\BIN", &entries));
  // ReadFolderEntries gives no order; sorting by bytes puts "Sub" first, then "b.txt", the mapped
  // name, and "link".
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_EQ(entries[2].name, "bad\uF05Cname");
  EXPECT_TRUE(entries[0].is_folder);   // "Sub"
  EXPECT_TRUE(entries[3].is_folder);   // "link", to a folder
  // Each entry must agree with FindFirstFileA on its kind, its size and its last-write time.
  for (const FolderEntry& entry : entries) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(("C:\\Bin\\" + entry.name).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << entry.name;
    FindClose(h);
    EXPECT_EQ(entry.is_folder, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) << entry.name;
    EXPECT_EQ(entry.size, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow) << entry.name;
    EXPECT_EQ(entry.last_write.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime) << entry.name;
    EXPECT_EQ(entry.last_write.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime) << entry.name;
  }

  // A missing folder fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(ReadFolderEntries("C:\\Missing", &entries));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace emberbox::platform
