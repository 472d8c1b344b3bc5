#include "store/index_file.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/base/fault_injection.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "store/bin_folders.h"
#include "store/bin_listing.h"
#include "store/pair_writer.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::ChildProcess;
using testing::MakeHostFolders;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

TEST(SplitIndexTextTest, ReadingRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},                        // no final CR LF
      {"a\rb\nc\r\n", {"a", "b", "c"}},              // CR, LF and CR LF all end a line
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},            // an empty line is a line
      {"a\n\rb", {"a", "", "b"}},                    // LF CR is two breaks
      {std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},  // a NUL ends the text
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> lines = SplitIndexText(c.text);
    EXPECT_EQ(Lines(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

TEST(TrimPathTest, BlanksAndControlCharacters) {
  EXPECT_EQ(TrimPath(" \t C:\\a b.txt \x01\x7f"), "C:\\a b.txt");
  EXPECT_EQ(TrimPath("\r\n"), "");
}

// A bin on drive C: with some stored items; the tests write the index by hand.
class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareBinFolders(); }

  std::string Index() const { return ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")); }
  void SetIndex(const std::string& text) { WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), text); }
  void Store(const std::string& name) { WriteHostFile(machine_.Host('C', "EMBERIZE/" + name), "x"); }

  TempMachine machine_;
};

TEST_F(IndexTest, CompactionKeepsExactlyTheLivePairs) {
  Store("C1.txt");
  Store("C3.doc");
  Store("C4");
  MakeHostFolders(machine_.Host('C', "EMBERIZE/C5"));
  MakeHostFolders(machine_.Host('C', "Elsewhere"));
  WriteHostFile(machine_.Host('C', "Elsewhere/x.txt"), "x");
  // C4 is dated before 1980: it is still there, so its pair stays.
  SYSTEMTIME old{1975, 1, 0, 1, 0, 0, 0, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&old, &ft));
  HANDLE h = CreateFileA("C:\\EMBERIZE\\C4", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  const std::string long_original = "C:\\" + std::string(300, 'l') + ".txt";

  SetIndex("C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"       // live
           "C:\\gone.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"    // its item vanished
           "C:\\b.doc\rc:\\emberize\\c3.DOC\n"           // live, other case, lone CR and LF
           "C:\\again.doc\r\nC:\\EMBERIZE\\C3.doc\r\n"   // same stored path: kept as well
           "C:\\old\r\nC:\\EMBERIZE\\C4\r\n"             // dated before 1980
           "C:\\Folder\r\nC:\\EMBERIZE\\C5\r\n"          // a binned folder
           "C:\\x\r\nC:\\Elsewhere\\x.txt\r\n"             // outside the bin folder: not an item
           + long_original + "\r\nC:\\EMBERIZE\\C1.txt\r\n"  // a line too long for a record
           "C:\\lone\r\n");                               // a last line without a partner
  ASSERT_TRUE(CompactIndexFile("c:\\EMBERIZE\\info.shr"));
  EXPECT_EQ(Index(),
            "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
            "C:\\b.doc\r\nc:\\emberize\\c3.DOC\r\n"
            "C:\\again.doc\r\nC:\\EMBERIZE\\C3.doc\r\n"
            "C:\\old\r\nC:\\EMBERIZE\\C4\r\n"
            "C:\\Folder\r\nC:\\EMBERIZE\\C5\r\n" +
                long_original + "\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/info.shr.new")));
}

// An index written by other hands may name anything as a stored item; only a plain entry of its own
// bin folder is one. The rest is never listed (so never restored or shredded), and compaction drops it.
TEST_F(IndexTest, PairsNamingNoItemOfTheirBinAreNeitherListedNorKept) {
  machine_.AddDrive('D');
  PrepareBinFolders();
  Store("C1.txt");
  MakeHostFolders(machine_.Host('C', "EMBERIZE/sub"));
  WriteHostFile(machine_.Host('C', "EMBERIZE/sub/inner.txt"), "x");
  MakeHostFolders(machine_.Host('C', "Docs"));
  WriteHostFile(machine_.Host('C', "Docs/precious.txt"), "x");
  WriteHostFile(machine_.Host('D', "EMBERIZE/D1.txt"), "x");
  WriteHostFile(machine_.Host('D', "EMBERIZE/info.shr"), "D:\\d.txt\r\nD:\\EMBERIZE\\D1.txt\r\n");
  const std::string hostile[] = {
      "C:\\Docs\\precious.txt",            // outside the bin folder
      "C:\\EMBERIZE\\..\\Docs\\precious.txt",  // climbing out of it
      "D:\\EMBERIZE\\D1.txt",              // another drive's item
      "C:\\EMBERIZE\\info.shr",            // the bin's own files
      "c:\\emberize\\DESKTOP.INI",
      "C:\\EMBERIZE\\sub\\inner.txt",      // below an item
      "C:\\EMBERIZE",                     // the bin folder itself
      "C:\\EMBERIZE\\.",
      "C:\\EMBERIZE\\..",
      "C:\\",
  };
  std::string index = "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n";
  for (const std::string& stored : hostile) index += "C:\\y.txt\r\n" + stored + "\r\n";
  SetIndex(index);

  std::vector<BinPair> pairs = ListBinPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].stored_path, "C:\\EMBERIZE\\C1.txt");
  EXPECT_EQ(pairs[1].original_path, "D:\\d.txt");
  CompactIndexFiles();
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_EQ(ReadHostFile(machine_.Host('D', "EMBERIZE/info.shr")), "D:\\d.txt\r\nD:\\EMBERIZE\\D1.txt\r\n");
  for (const char* kept : {"Docs/precious.txt", "EMBERIZE/sub/inner.txt"}) {
    EXPECT_TRUE(testing::HostExists(machine_.Host('C', kept))) << kept;
  }
}

TEST_F(IndexTest, CompactionEndsEmptyAndSkipsWhatIsNoIndex) {
  SetIndex("C:\\gone.txt\r\nC:\\EMBERIZE\\C2.txt");
  machine_.AddDrive('D');  // no bin folder: no index file is created there
  CompactIndexFiles();
  EXPECT_EQ(Index(), "");
  EXPECT_FALSE(testing::HostExists(machine_.Host('D', "EMBERIZE")));
}

TEST_F(IndexTest, AppendingWritesWholePairsToAnExistingIndexOnly) {
  PairWriter missing("C:\\nowhere\\info.shr");
  EXPECT_FALSE(missing.Begin());
  PairWriter appender("C:\\EMBERIZE\\info.shr");
  ASSERT_TRUE(appender.Begin());
  EXPECT_TRUE(appender.Append(" C:\\a.txt\t", "C:\\EMBERIZE\\C1.txt"));
  // A write that fails half-way is cut back: the index never holds half a pair.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kWrite, 1));
  EXPECT_FALSE(appender.Append("C:\\b.txt", "C:\\EMBERIZE\\C2.txt"));
  platform::SetFaultHook({});
  appender.End();
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
}

TEST_F(IndexTest, ACompactionThatFailsLeavesTheOldIndex) {
  Store("C1.txt");
  const std::string before = "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n";
  for (auto point : {platform::FaultPoint::kCreate, platform::FaultPoint::kWrite, platform::FaultPoint::kFlush,
                     platform::FaultPoint::kRename}) {
    SetIndex(before);
    platform::SetFaultHook(platform::FailNth(point, 1));
    EXPECT_FALSE(CompactIndexFile("C:\\EMBERIZE\\info.shr")) << static_cast<int>(point);
    platform::SetFaultHook({});
    EXPECT_EQ(Index(), before) << static_cast<int>(point);
    EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/info.shr.new")));
  }
}

TEST_F(IndexTest, ACompactionKilledAtAnyPointLeavesTheOldOrTheNewIndex) {
  Store("C1.txt");
  const std::string before = "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n";
  const std::string after = "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n";
  for (int n = 1;; ++n) {
    SetIndex(before);
    ChildProcess child([n](ChildProcess&) {
      int reached = 0;
      platform::SetFaultHook([&reached, n](platform::FaultPoint) {
        if (++reached == n) _exit(9);  // the process dies here, in the middle of the compaction
        return false;
      });
      return CompactIndexFile("C:\\EMBERIZE\\info.shr") ? 0 : 1;
    });
    int status = child.Wait();
    std::string index = Index();
    EXPECT_TRUE(index == before || index == after) << "killed at point " << n << ": " << index;
    if (status != 9) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(index, after);
      EXPECT_GT(n, 3);  // it went through its create, write, flush and rename
      break;
    }
  }
}

TEST_F(IndexTest, AnotherProcessAppendingDuringCompactionsLosesNothing) {
  constexpr int kPairs = 300;
  for (int i = 0; i < kPairs; ++i) Store("C" + std::to_string(i) + ".txt");
  const std::string done = machine_.root() + "/appender-done";
  ChildProcess appender([&done](ChildProcess& self) {
    self.Send('s');
    int failures = 0;
    for (int i = 0; i < kPairs; ++i) {
      PairWriter index("C:\\EMBERIZE\\info.shr");
      std::string n = std::to_string(i);
      if (!index.Begin() ||
          !index.Append("C:\\" + n + ".txt", "C:\\EMBERIZE\\C" + n + ".txt")) {
        ++failures;
      }
    }
    WriteHostFile(done, "");
    return failures;
  });
  ASSERT_EQ(appender.Receive(), 's');
  int compactions = 0;
  // Compact until the appender is done, then once more.
  while (!testing::HostExists(done)) {
    ASSERT_TRUE(CompactIndexFile("C:\\EMBERIZE\\info.shr"));
    ++compactions;
  }
  ASSERT_EQ(appender.Wait(), 0);
  ASSERT_TRUE(CompactIndexFile("C:\\EMBERIZE\\info.shr"));
  const std::string text = Index();
  std::vector<std::string_view> lines = SplitIndexText(text);
  ASSERT_EQ(lines.size(), 2u * kPairs) << "after " << compactions << " compactions";
  for (int i = 0; i < kPairs; ++i) {
    EXPECT_EQ(lines[2 * i + 1], "C:\\EMBERIZE\\C" + std::to_string(i) + ".txt");
  }
}

TEST(GetStoredItemSizeTest, FullSizeOfFilesMinusOneOtherwise) {
  TempMachine machine;
  MakeHostFolders(machine.Host('C', "Folder"));
  WriteHostFile(machine.Host('C', "small.bin"), "12345");
  WriteHostFile(machine.Host('C', "big.bin"), "");
  std::filesystem::resize_file(machine.Host('C', "big.bin"), (std::uint64_t{1} << 32) + 10);  // sparse
  EXPECT_EQ(GetStoredItemSize("C:\\small.bin"), 5);
  EXPECT_EQ(GetStoredItemSize("C:\\BIG.BIN"), (std::int64_t{1} << 32) + 10);
  EXPECT_EQ(GetStoredItemSize("C:\\Folder"), -1);
  EXPECT_EQ(GetStoredItemSize("C:\\missing"), -1);
}

}  // namespace
}  // namespace emberbox::store
