/*
 * Tests BinEntriesDeletedBefore on drive C's bin, which holds three files back-dated in local time
 * and one folder whose own write time is ten years old. It asks the question for several day
 * counts and several moments after now, and it compares the sorted paths with the expected ones.
 * Each case shows whether a file is dated by its stamp and whether a folder is dated by its move
 * into the bin.
 */
#include "store/deletion_age.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "platform/files/file_time.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::TempMachine;
using testing::WriteHostFile;

constexpr std::int64_t kDay = 24LL * 60 * 60 * 10'000'000;
constexpr std::int64_t kHour = kDay / 24;

// Adds a signed offset, in 100 ns file-time units, to a file time. A negative offset dates the
// time into the past.
FILETIME Shifted(const FILETIME& time, std::int64_t by) {
  return platform::MakeFileTime(static_cast<std::uint64_t>(static_cast<std::int64_t>(platform::FileTimeValue(time)) + by));
}

// UTIME_OMIT leaves the access time as it is, so only the modification time is set, converted from
// the given file time.
void SetHostModified(const std::string& path, const FILETIME& time) {
  const timespec times[2] = {{0, UTIME_OMIT}, platform::TimespecFromFileTime(time)};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(BinEntriesDeletedBeforeTest, FilesByTheirDateDeletedAndFoldersByTheirMoveIntoTheBin) {
  TempMachine machine;
  PrepareBinFolders();
  FILETIME now, local_now;
  GetSystemTimeAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local_now);
  // Files carry the local time of their deletion, as the send stamps it.
  const struct {
    const char* name;
    std::int64_t deleted_ago;
  } files[] = {{"C1.txt", 40 * kDay}, {"C2.txt", 10 * kDay}, {"C5.txt", 30 * kDay - kHour}};
  for (const auto& file : files) {
    WriteHostFile(machine.Host('C', std::string("EMBERIZE/") + file.name), "x");
    SetHostModified(machine.Host('C', std::string("EMBERIZE/") + file.name), Shifted(local_now, -file.deleted_ago));
  }
  // A folder last written ten years ago and sent just now: its move into the bin dates it.
  testing::MakeHostFolders(machine.Host('C', "EMBERIZE/C3/sub"));
  // The folder's last write is ten years old, yet no case before 31 days later lists C3. Making it
  // just set its change time, and that change time is what dates it.
  SetHostModified(machine.Host('C', "EMBERIZE/C3"), Shifted(now, -3650 * kDay));

  const struct {
    int days;
    std::int64_t later;  // how far after now the question is asked
    std::vector<std::string> want;
  } cases[] = {
      {30, 0, {"c:\\EMBERIZE\\C1.txt"}},
      {9, 0, {"c:\\EMBERIZE\\C1.txt", "c:\\EMBERIZE\\C2.txt", "c:\\EMBERIZE\\C5.txt"}},
      {30, 2 * kHour, {"c:\\EMBERIZE\\C1.txt", "c:\\EMBERIZE\\C5.txt"}},
      {30, 31 * kDay, {"c:\\EMBERIZE\\C1.txt", "c:\\EMBERIZE\\C2.txt", "c:\\EMBERIZE\\C3", "c:\\EMBERIZE\\C5.txt"}},
      {3650, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.days << " days, " << c.later / kHour << " hours later");
    std::vector<std::string> got = BinEntriesDeletedBefore(c.days, Shifted(now, c.later));
    // Sorted so the comparison does not depend on the order in which the bin folder is read.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace emberbox::store
