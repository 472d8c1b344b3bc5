/*
 * Checks IsExistingFile on files dated now, in 1975, in 1980 and in 2110, and on a folder and a
 * missing path. Only files whose dates fit the MS-DOS range are seen, whatever the letter case of
 * the name.
 */
#include "store/file_services.h"

#include <gtest/gtest.h>

#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

void Date(const char* path, WORD year) {
  // Midday on 15 June of the given year; the day-of-week field is not used for the conversion.
  SYSTEMTIME st{year, 6, 0, 15, 12, 0, 0, 0};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // The file is opened for writing only to set its last-write time. The creation and access times
  // are passed as null and left unchanged.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
}

TEST(IsExistingFileTest, SeesFilesInTheDosRangeOnly) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Folder"));
  for (const char* name : {"now.txt", "old.txt", "1980.txt", "future.txt"}) {
    WriteHostFile(machine.Host('C', name), "x");
  }
  Date("C:\\old.txt", 1975);
  Date("C:\\1980.txt", 1980);
  Date("C:\\future.txt", 2110);
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\now.txt", true},    {"C:\\NOW.TXT", true},   {"C:\\1980.txt", true}, {"C:\\old.txt", false},
      {"C:\\future.txt", false}, {"C:\\Folder", false},  {"C:\\missing.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsExistingFile(c.path), c.exists) << c.path;
}

}  // namespace
}  // namespace emberbox::store
