/*
 * Tests ImportToBin and BinImport on a temporary machine with prepared bin folders. It checks that
 * an item is moved in under a fresh stored name, with its original path in info.shr and its date
 * rounded to two seconds, and that names already taken are skipped across the items of one import.
 * It also checks that each refusal gives its own message and leaves item and index as they were, a
 * rename failed by fault injection among them.
 */
#include "intake/import_to_bin.h"

#include <gtest/gtest.h>

#include "platform/base/fault_injection.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::intake {
namespace {

using testing::HostExists;
using testing::MakeHostFolders;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

// The third field is the day of the week, left 0; the time is used as it comes, with no time-zone
// conversion, as the importer takes `deleted`.
FILETIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{year, month, 0, day, hour, minute, second, 0};
  FILETIME time{};
  SystemTimeToFileTime(&st, &time);
  return time;
}

// Reads the raw last-write time, to compare with the stamp field by field.
FILETIME LastWrite(const std::string& path) {
  FILETIME time{};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  GetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return time;
}

TEST(ImportToBinTest, MovesTheItemInUnderItsFirstPlaceAndDate) {
  TempMachine machine;
  store::PrepareBinFolders();
  MakeHostFolders(machine.Host('C', "Trash/files/Album"));
  WriteHostFile(machine.Host('C', "Trash/files/report.txt"), "kept");
  // C1.txt is already there with no pair, so the import must skip that name and land as C2.txt;
  // the index then holds only the new pair.
  WriteHostFile(machine.Host('C', "EMBERIZE/C1.txt"), "already here");
  std::string error;
  // An odd second is rounded down to the two seconds the bin keeps, as a send does.
  ASSERT_TRUE(
      ImportToBin("C:\\Trash\\files\\report.txt", "C:\\Docs\\report.txt", LocalTime(2026, 3, 4, 5, 6, 9), &error))
      << error;
  EXPECT_FALSE(HostExists(machine.Host('C', "Trash/files/report.txt")));
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/C2.txt")), "kept");
  // Each pair is the original path, then the stored path, each line ending in CRLF.
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/info.shr")), "C:\\Docs\\report.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
  const FILETIME stamped = LastWrite("C:\\EMBERIZE\\C2.txt");
  // The odd second 9 is rounded down to 8.
  const FILETIME wanted = LocalTime(2026, 3, 4, 5, 6, 8);
  EXPECT_EQ(stamped.dwLowDateTime, wanted.dwLowDateTime);
  EXPECT_EQ(stamped.dwHighDateTime, wanted.dwHighDateTime);

  // A folder keeps its dates; it goes into the bin of its first drive, which may be another letter
  // on the same file system.
  machine.AddDrive('D');
  WriteHostFile(machine.Host('C', "Trash/files/Album/a.jpg"), "a");
  // The original's drive is written "d:", and both the stored name "d1" and the paths in D's index
  // keep the lowercase letter.
  ASSERT_TRUE(ImportToBin("C:\\Trash\\files\\Album", "d:\\Photos\\Album", LocalTime(2026, 1, 1, 0, 0, 0), &error))
      << error;
  EXPECT_EQ(ReadHostFile(machine.Host('D', "EMBERIZE/d1/a.jpg")), "a");
  EXPECT_EQ(ReadHostFile(machine.Host('D', "EMBERIZE/info.shr")), "d:\\Photos\\Album\r\nd:\\EMBERIZE\\d1\r\n");
}

TEST(ImportToBinTest, OneImportOfManyItemsGivesEachItsOwnName) {
  TempMachine machine;
  store::PrepareBinFolders();
  MakeHostFolders(machine.Host('C', "Trash/files"));
  BinImport import;
  std::string error;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    WriteHostFile(machine.Host('C', std::string("Trash/files/") + name), name);
    // Another sender takes a name between two items of the import.
    if (name[0] == 'b') WriteHostFile(machine.Host('C', "EMBERIZE/C2.txt"), "theirs");
    ASSERT_TRUE(import.Import(std::string("C:\\Trash\\files\\") + name, std::string("C:\\Docs\\") + name,
                              LocalTime(2026, 1, 1, 0, 0, 0), &error))
        << error;
  }
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/C1.txt")), "a.txt");
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/C2.txt")), "theirs");
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/C3.txt")), "b.txt");
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/C4.txt")), "c.txt");
}

TEST(ImportToBinTest, RefusesAndLeavesEverythingAsItWas) {
  TempMachine machine;
  // R is removable and has no bin; Q, used below, is never added and is no drive at all.
  machine.AddDrive('R', "removable");
  store::PrepareBinFolders();
  MakeHostFolders(machine.Host('C', "Trash/files"));
  WriteHostFile(machine.Host('C', "Trash/files/a.txt"), "a");
  struct Case {
    const char* original;
    const char* error;
  } cases[] = {
      {"R:\\a.txt", "its original drive R: is a removable drive, which has no bin"},
      {"Q:\\a.txt", "its original drive Q: is no drive of this machine"},
      {"C:\\EMBERIZE\\a.txt", "its original path C:\\EMBERIZE\\a.txt lies in a bin folder"},
      {"C:\\", "its original path C:\\ names no file a bin could hold"},
      {"relative\\a.txt", "its original path relative\\a.txt names no file a bin could hold"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ImportToBin("C:\\Trash\\files\\a.txt", c.original, LocalTime(2026, 1, 1, 0, 0, 0), &error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // Here the item itself, not its original path, lies in the bin folder.
  EXPECT_FALSE(ImportToBin("C:\\EMBERIZE\\info.shr", "C:\\x.txt", LocalTime(2026, 1, 1, 0, 0, 0), &error));
  EXPECT_EQ(error, "it lies in a bin folder already");

  // A move that fails takes its pair back and gives the item its own date again.
  const FILETIME before = LastWrite("C:\\Trash\\files\\a.txt");
  // The first rename fails; the previous hook is restored at once so that the checks after it run
  // unaffected.
  auto previous = platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kRename, 1));
  EXPECT_FALSE(ImportToBin("C:\\Trash\\files\\a.txt", "C:\\a.txt", LocalTime(2020, 1, 1, 0, 0, 0), &error));
  platform::SetFaultHook(previous);
  EXPECT_EQ(error.rfind("it cannot be moved into the bin: ", 0), 0u) << error;
  EXPECT_EQ(ReadHostFile(machine.Host('C', "Trash/files/a.txt")), "a");
  // The 2020 stamp set before the failed move was undone.
  EXPECT_EQ(LastWrite("C:\\Trash\\files\\a.txt").dwLowDateTime, before.dwLowDateTime);
  // The index is empty: none of the refusals wrote a pair, and the one appended before the failed
  // move was retracted.
  EXPECT_EQ(ReadHostFile(machine.Host('C', "EMBERIZE/info.shr")), "");
}

}  // namespace
}  // namespace emberbox::intake
