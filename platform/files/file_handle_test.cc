/*
 * Tests the Win32-style file calls against a TempMachine, whose drive letters map to host folders
 * that machine_.Host(drive, name) names. Each test sets files up on the host side with
 * WriteHostFile, mkfifo or symlink, acts only through CreateFileA and the calls on its handles,
 * and then checks the result on the host with ReadHostFile or lstat. Table-driven tests reset the
 * host files at the top of each case, so no case depends on what an earlier one left behind.
 * Sharing is checked against opens held by another process, and times against what another process
 * reads.
 */
#include "platform/files/file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/files/file_attributes.h"
#include "platform/files/file_system_flush.h"
#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/files/resolution_scope.h"
#include "platform/base/last_error.h"
#include "testing/held_file.h"
#include "testing/loop_mount.h"
#include "testing/temp_machine.h"

namespace emberbox::platform {
namespace {

using testing::ChildProcess;
using testing::HeldByAnotherProcess;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

// Every test starts with C:\a.txt holding "hello"; machine_ is built before SetUp runs, so Host
// can be used there.
class FileHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteHostFile(machine_.Host('C', "a.txt"), "hello"); }
  TempMachine machine_;
};

// The first case opens "C:\A.TXT" and checks the host's a.txt, so a name differing only in case
// finds the same file.
TEST_F(FileHandleTest, Dispositions) {
  struct Case {
    const char* path;
    DWORD disposition;
    DWORD error;          // last error after the call
    bool opened;
    // A null content means no file is expected, and nothing is read back for that case.
    const char* content;  // of a.txt / new.txt afterwards
  } cases[] = {
      {"C:\\A.TXT", OPEN_EXISTING, ERROR_SUCCESS, true, "hello"},
      {"C:\\a.txt", OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true, "hello"},
      {"C:\\a.txt", CREATE_NEW, ERROR_FILE_EXISTS, false, "hello"},
      {"C:\\a.txt", TRUNCATE_EXISTING, ERROR_SUCCESS, true, ""},
      {"C:\\a.txt", CREATE_ALWAYS, ERROR_ALREADY_EXISTS, true, ""},
      {"C:\\new.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false, nullptr},
      {"C:\\new.txt", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, false, nullptr},
      {"C:\\new.txt", CREATE_NEW, ERROR_SUCCESS, true, ""},
      {"C:\\new.txt", OPEN_ALWAYS, ERROR_SUCCESS, true, ""},
      {"C:\\no\\new.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND, false, nullptr},
  };
  for (const auto& c : cases) {
    // Resets both files before each case: a.txt holds "hello" again and new.txt is gone, so the
    // cases can run in any order.
    WriteHostFile(machine_.Host('C', "a.txt"), "hello");
    std::remove(machine_.Host('C', "new.txt").c_str());
    // Share mode 0 is harmless here, because the handle is closed before the next case opens the
    // file again.
    HANDLE h = CreateFileA(c.path, GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.disposition;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opened) << c.path << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.content) {
      // Any path containing "new" maps to new.txt; "C:\no\new.txt" also contains it, but its null
      // content keeps it from being read.
      std::string name = std::string(c.path).find("new") != std::string::npos ? "new.txt" : "a.txt";
      EXPECT_EQ(ReadHostFile(machine_.Host('C', name)), c.content) << c.path << " " << c.disposition;
    }
  }
}

TEST_F(FileHandleTest, RefusesFoldersReadOnlyFilesAndLinksOffTheDrive) {
  testing::MakeHostFolders(machine_.Host('C', "Folder"));
  HANDLE h = CreateFileA("C:\\Folder", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // With the read-only attribute, all three write dispositions are refused; the content staying
  // "hello" shows that TRUNCATE_EXISTING and CREATE_ALWAYS emptied nothing before failing. A
  // read-only open still succeeds.
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_READONLY));
  for (DWORD disposition : {OPEN_EXISTING, TRUNCATE_EXISTING, CREATE_ALWAYS}) {
    h = CreateFileA("C:\\a.txt", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << disposition;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "hello");
  h = CreateFileA("C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // outside.txt lies in the machine's root, outside every drive folder, so C:\link points off the
  // drive and the truncating open must be refused without touching "secret".
  std::string outside = machine_.root() + "/outside.txt";
  WriteHostFile(outside, "secret");
  ASSERT_EQ(symlink(outside.c_str(), machine_.Host('C', "link").c_str()), 0);
  h = CreateFileA("C:\\link", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadHostFile(outside), "secret");
}

TEST_F(FileHandleTest, OnlyRegularFilesAreOpenedAndNeverThroughALinkWhenAskedSo) {
  // Here the link's target stays on the drive, so only FILE_FLAG_OPEN_REPARSE_POINT makes the link
  // case fail; the fifo fails with or without the flag.
  ASSERT_EQ(symlink(machine_.Host('C', "a.txt").c_str(), machine_.Host('C', "link").c_str()), 0);
  ASSERT_EQ(mkfifo(machine_.Host('C', "fifo").c_str(), 0666), 0);
  struct Case {
    const char* path;
    DWORD flags;
    DWORD access;
  } cases[] = {
      {"C:\\link", FILE_FLAG_OPEN_REPARSE_POINT, GENERIC_READ | GENERIC_WRITE},
      {"C:\\fifo", FILE_FLAG_OPEN_REPARSE_POINT, GENERIC_READ | GENERIC_WRITE},
      {"C:\\fifo", 0, GENERIC_READ},  // no reader waits for a writer that never comes
      {"C:\\fifo", 0, GENERIC_WRITE},
  };
  for (const Case& c : cases) {
    for (DWORD disposition : {OPEN_EXISTING, TRUNCATE_EXISTING}) {
      if (disposition == TRUNCATE_EXISTING && !(c.access & GENERIC_WRITE)) continue;
      HANDLE h = CreateFileA(c.path, c.access, 0, nullptr, disposition, c.flags, nullptr);
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path << " " << c.flags << " " << disposition;
      EXPECT_EQ(GetLastError(), ERROR_CANT_ACCESS_FILE) << c.path;
    }
  }
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "hello");  // the link's target untouched
}

TEST_F(FileHandleTest, ReadWriteSeekAndSizeBeyond4GiB) {
  HANDLE h = CreateFileA("C:\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A high part of 1 with a low part of 10 asks for offset (1 << 32) + 10 = 4294967306; the call
  // returns the low 10 and leaves 1 in high.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 10, &high, FILE_BEGIN), 10u);  // 4 GiB + 10
  EXPECT_EQ(high, 1);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "xyz", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  // Three bytes written at 2^32 + 10 make the size 2^32 + 13, so GetFileSize returns a low part of
  // 13 with 1 in size_high.
  DWORD size_high = 0;
  EXPECT_EQ(GetFileSize(h, &size_high), 13u);
  EXPECT_EQ(size_high, 1u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, (LONGLONG{1} << 32) + 13);
  // From 2^32 + 11, an 8-byte read stops at the end after 2 bytes; the zeroed buffer ends "yz"
  // with a terminator, as EXPECT_STREQ needs.
  high = 1;
  SetFilePointer(h, 11, &high, FILE_BEGIN);
  char buffer[8] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 2u);
  EXPECT_STREQ(buffer, "yz");
  // With a null high part, -1 is a negative offset from the start, which is refused rather than
  // taken as a large unsigned value.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  // Closing the same handle a second time fails, so a closed handle value is not reused here.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Access is enforced per handle.
  h = CreateFileA("C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle was opened with GENERIC_READ only, so a write through it is refused even though the
  // file itself is writable.
  EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

TEST_F(FileHandleTest, TimesSurviveInAnotherProcess) {
  // The fields are year, month, day of week, day, hour, minute, second and milliseconds.
  SYSTEMTIME st{1990, 1, 1, 1, 12, 12, 12, 0};
  FILETIME when{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
  // FILETIME counts 100-nanosecond units, so 10'000'000 is one second: the creation time lies one
  // second before `when`.
  FILETIME created = MakeFileTime(FileTimeValue(when) - 10'000'000);
  HANDLE h = CreateFileA("C:\\a.txt", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, &created, &when, &when));
  CloseHandle(h);

  // The child sees the times only through FindFirstFileA: exit code 1 means the file was not
  // found, 2 that a time differed and 0 that all three matched.
  ChildProcess child([&](ChildProcess&) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\a.txt", &data);
    if (find == INVALID_HANDLE_VALUE) return 1;
    FindClose(find);
    bool ok = FileTimeValue(data.ftLastWriteTime) == FileTimeValue(when) &&
              FileTimeValue(data.ftLastAccessTime) == FileTimeValue(when) &&
              FileTimeValue(data.ftCreationTime) == FileTimeValue(created);
    return ok ? 0 : 2;
  });
  EXPECT_EQ(child.Wait(), 0);

  // A null pointer leaves that time.
  h = CreateFileA("C:\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // 20'000'000 units is two seconds after `when`; only the write time is given, so the creation
  // and access times must read back unchanged.
  FILETIME later = MakeFileTime(FileTimeValue(when) + 20'000'000);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  CloseHandle(h);
  EXPECT_EQ(FileTimeValue(c), FileTimeValue(created));
  EXPECT_EQ(FileTimeValue(a), FileTimeValue(when));
  EXPECT_EQ(FileTimeValue(w), FileTimeValue(later));
}

// An open succeeds only when each side's sharing allows the other's access. For example, in the
// fifth case the new open shares only writing, so it denies the read that is already held, and it
// fails.
TEST_F(FileHandleTest, SharingIsHonouredBetweenProcesses) {
  struct Case {
    DWORD held_access, held_share, access, share;
    bool allowed;
  } cases[] = {
      {GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, 0, GENERIC_WRITE, FILE_SHARE_WRITE, false},
      {GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_WRITE, false},  // we deny the held read
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {0, 0, GENERIC_READ, 0, true},  // an open without access conflicts with nothing
      // Delete access, as the moves and deletes through a handle take it.
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      // Every access without sharing, as the shred run opens a file: it and any other open exclude each other.
      {GENERIC_READ | GENERIC_WRITE | DELETE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_READ | GENERIC_WRITE | DELETE, 0, false},
      {0, 0, GENERIC_READ | GENERIC_WRITE | DELETE, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.held_access << "/" << c.held_share << " vs " << c.access << "/" << c.share);
    {
      HeldByAnotherProcess holder("C:\\a.txt", c.held_access, c.held_share);
      ASSERT_TRUE(holder.opened());
      HANDLE h = CreateFileA("C:\\a.txt", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.allowed);
      if (!c.allowed) { EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION); }
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // Once the other process has closed, the same open succeeds.
    HANDLE h = CreateFileA("C:\\a.txt", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }

  // A file held open without delete sharing cannot be deleted.
  for (const DWORD held_access : {DWORD{GENERIC_READ}, DWORD{GENERIC_READ | GENERIC_WRITE | DELETE}}) {
    HeldByAnotherProcess holder("C:\\a.txt", held_access, held_access == GENERIC_READ ? FILE_SHARE_READ : 0);
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(DeleteFileA("C:\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_TRUE(DeleteFileA("C:\\a.txt"));
}

}  // namespace
}  // namespace emberbox::platform

namespace emberbox::platform {
namespace {

TEST_F(FileHandleTest, AnOpenFileIsMovedAndDeletedThroughItsHandle) {
  machine_.AddDrive('D');
  // Both passes run the same steps, one inside a ResolutionScope; the optional keeps that scope
  // alive for the scoped pass's body only.
  for (const bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "in a resolution scope" : "without a scope");
    std::optional<ResolutionScope> scope;
    if (scoped) scope.emplace();
    // EEXIST is accepted because the second pass finds bin already made by the first.
    ASSERT_EQ(mkdir(machine_.Host('C', "bin").c_str(), 0700) == 0 || errno == EEXIST, true);
    WriteHostFile(machine_.Host('C', "a.txt"), "hello");
    WriteHostFile(machine_.Host('C', "bin/taken"), "other");
    HANDLE file = CreateFileA("C:\\a.txt", GENERIC_WRITE | DELETE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // plain must share delete, because `file` already holds DELETE access; it asks for no DELETE
    // itself, which is why its move is refused.
    HANDLE plain = CreateFileA("C:\\a.txt", GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    struct Case {
      HANDLE handle;
      const char* target;
      DWORD error;
    } cases[] = {
        {plain, "C:\\bin\\new", ERROR_ACCESS_DENIED},         // no delete access
        {file, "C:\\bin\\taken", ERROR_ALREADY_EXISTS},       // never replaces
        {file, "C:\\bin\\TAKEN", ERROR_SUCCESS},              // the name is taken as written
        {file, "D:\\new", ERROR_NOT_SAME_DEVICE},
        {file, "C:\\none\\new", ERROR_PATH_NOT_FOUND},
        {file, "C:\\bin\\a<b", ERROR_INVALID_NAME},
    };
    for (const Case& r : cases) {
      SCOPED_TRACE(r.target);
      EXPECT_EQ(MoveOpenFile(r.handle, r.target), r.error == ERROR_SUCCESS);
      EXPECT_EQ(GetLastError(), r.error);
      EXPECT_EQ(ReadHostFile(machine_.Host('C', "bin/taken")), "other");
    }
    CloseHandle(plain);
    // The handle went with its file: the last move is what it was moved to, and it moves on from there.
    ASSERT_TRUE(MoveOpenFile(file, "C:\\bin\\moved"));
    struct stat st {};
    EXPECT_NE(lstat(machine_.Host('C', "a.txt").c_str(), &st), 0);
    EXPECT_NE(lstat(machine_.Host('C', "bin/TAKEN").c_str(), &st), 0);
    DWORD written = 0;
    // The handle's position is still 0, so "HE" overwrites the start of "hello" in its new place,
    // giving "HEllo".
    ASSERT_TRUE(WriteFile(file, "HE", 2, &written, nullptr));
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "bin/moved")), "HEllo");
    ASSERT_TRUE(SetFileLength(file, 1));
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "bin/moved")), "H");
    EXPECT_TRUE(DeleteOpenFile(file));
    EXPECT_NE(lstat(machine_.Host('C', "bin/moved").c_str(), &st), 0);
    // After the delete the handle still reads and writes, but its name names nothing, so a second
    // delete fails while the handle stays open.
    EXPECT_FALSE(DeleteOpenFile(file));  // its name is gone
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    CloseHandle(file);

    // A file whose name now names another file is neither moved nor deleted through its old handle.
    WriteHostFile(machine_.Host('C', "a.txt"), "first");
    file = CreateFileA("C:\\a.txt", GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Renaming on the host, and then writing a new a.txt, leaves the old handle's name naming a
    // different file; both calls must then refuse and leave both contents as they are.
    ASSERT_EQ(rename(machine_.Host('C', "a.txt").c_str(), machine_.Host('C', "b.txt").c_str()), 0);
    WriteHostFile(machine_.Host('C', "a.txt"), "second");
    EXPECT_FALSE(DeleteOpenFile(file));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveOpenFile(file, "C:\\bin\\c.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "second");
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "b.txt")), "first");
    CloseHandle(file);
    // Cleanup for the next pass: bin/moved is already deleted, b.txt is removed, and bin/taken is
    // written again at the top of the loop.
    std::remove(machine_.Host('C', "b.txt").c_str());
    std::remove(machine_.Host('C', "bin/taken").c_str());
  }
}

TEST_F(FileHandleTest, ReadBackFillReadsTheDeviceAndFindsTheFirstStrayByte) {
  // More than one read buffer, and an end that is no multiple of a block.
  constexpr size_t kSize = (9 << 20) + 17;
  struct Case {
    const char* what;
    size_t stray_at;  // kSize: none
    BYTE expected;
    bool matches;
    ULONGLONG mismatch_at;
  } cases[] = {
      {"all as written", kSize, 'A', true, 0},
      {"another fill", kSize, 'B', false, 0},
      {"one stray byte in the second buffer", (4 << 20) + 5, 'A', false, (4 << 20) + 5},
      {"the very last byte", kSize - 1, 'A', false, kSize - 1},
  };
  for (const Case& c : cases) {
    std::string content(kSize, 'A');
    if (c.stray_at < kSize) content[c.stray_at] = 'Z';
    WriteHostFile(machine_.Host('C', "a.txt"), content);
    HANDLE h = CreateFileA("C:\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ReadBackMethod method = ReadBackMethod::kNone;
    // Set to a value no case expects, so a mismatch offset that was never written cannot pass the
    // check.
    ULONGLONG mismatch_at = ~0ull;
    EXPECT_EQ(ReadBackFill(h, c.expected, &method, &mismatch_at) != FALSE, c.matches) << c.what;
    // For every non-empty file a real method is reported, whether the case matches or not.
    EXPECT_NE(method, ReadBackMethod::kNone) << c.what;
    if (!c.matches) {
      EXPECT_EQ(GetLastError(), ERROR_CRC) << c.what;
      EXPECT_EQ(mismatch_at, c.mismatch_at) << c.what;
    }
    CloseHandle(h);
  }
  // An empty file matches any fill; a handle without read access cannot read back.
  WriteHostFile(machine_.Host('C', "a.txt"), "");
  HANDLE h = CreateFileA("C:\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_TRUE(ReadBackFill(h, 7, nullptr, nullptr));
  CloseHandle(h);
  h = CreateFileA("C:\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(ReadBackFill(h, 7, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

TEST_F(FileHandleTest, AFileSystemFlushCoversTheFilesOfItsFileSystemsOnly) {
  FileSystemFlush flush;
  EXPECT_FALSE(flush.Add("C:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(flush.Add("C:\\"));
  HANDLE here = CreateFileA("C:\\a.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(here, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(flush.Covers(here));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(here, "HELLO", 5, &written, nullptr));
  EXPECT_TRUE(flush.Flush());
  CloseHandle(here);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "HELLO");

  // The loop-mounted ext4 gives drive E a file system of its own; where it cannot be mounted, the
  // test ends here with the checks above already run.
  testing::LoopMount mount("ext4", "-q", "");
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  machine_.AddDriveAt('E', mount.folder());
  WriteHostFile(mount.folder() + "/e.txt", "e");
  HANDLE there = CreateFileA("E:\\e.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(there, INVALID_HANDLE_VALUE);
  // E's file is not covered until E's root is added to the same flush.
  EXPECT_FALSE(flush.Covers(there));
  ASSERT_TRUE(flush.Add("E:\\"));
  EXPECT_TRUE(flush.Covers(there));
  CloseHandle(there);
}

}  // namespace
}  // namespace emberbox::platform
