#include "intake/send_to_bin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "intake/stored_names.h"
#include "platform/base/error_report.h"
#include "platform/com/drop_files.h"
#include "platform/base/fault_injection.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/files/find_file.h"
#include "platform/ui/message_box.h"
#include "store/bin_folders.h"
#include "store/index_file.h"
#include "store/name_summary.h"
#include "platform/files/change_stamps.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::intake {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

TEST(SplitExportBufferTest, ReadsNoFurtherThanItsBound) {
  struct Case {
    std::string bytes;
    int count;
    std::vector<std::string> paths;
  } cases[] = {
      {std::string("C:\\a\0C:\\b\0\0", 11), 2, {"C:\\a", "C:\\b"}},
      {std::string("C:\\a\0C:\\b\0\0", 11), 0, {}},
      {std::string("C:\\a\0C:\\b\0\0", 11), -1, {}},
      {std::string("\0\0", 2), 1, {""}},                                // a leading NUL: one empty path
      {std::string("\0C:\\a\0\0", 7), 1, {"", "C:\\a"}},
      {std::string("C:\\a\0tail", 9), 1, {"C:\\a"}},                 // text after the last NUL is not taken
      {std::string(260, 'x') + std::string("\0\0", 2), 1, {}},        // no NUL within the bound
      {std::string(259, 'x') + std::string("\0\0", 2), 1, {std::string(259, 'x')}},
  };
  for (const Case& c : cases) {
    std::string buffer = c.bytes;
    buffer.resize(std::max<size_t>(buffer.size(), 260u * std::max(c.count, 1)) + 2, 'z');  // readable bytes
    EXPECT_EQ(SplitExportBuffer(buffer.data(), c.count), c.paths) << c.count;
  }
}

TEST(ClassifyPathsTest, FixedToTheBinLetteredToTheShredTheRestIgnored) {
  TempMachine machine;
  machine.AddDrive('A', "removable");
  SendPlan plan = ClassifyPaths({"C:\\a.txt\t", " C:\\blank-first", "C:\\EMBERIZE\\C1.doc", "c:\\emberize\\x", "C:\\EMBERIZE",
                                 "A:\\b.txt", "\\\\server\\share\\x.doc", "relative\\x", "", "Q:\\nodrive",
                                 "\\\\", "2:\\x.txt",  // no drive letter: not shredded either
                                 "A:\\", "A:", " a:\\ ", "A:\\b\\..", "C:\\", "C:\\.\\"},  // whole drives neither
                                {}, false);
  EXPECT_EQ(plan.to_bin, std::vector<std::string>{"C:\\a.txt"});  // nor is the bin folder sent into itself
  EXPECT_EQ(plan.to_shred, (std::vector<std::string>{"A:\\b.txt", "Q:\\nodrive"}));
  EXPECT_TRUE(plan.to_bin_names.empty());
  plan = ClassifyPaths({"C:\\R\\DC1.txt", "C:\\R\\DC2.txt"}, {"one.txt"}, true);
  EXPECT_EQ(plan.to_bin_names, (std::vector<std::string>{"one.txt", ""}));
}

TEST(StoredNamesTest, SmallestFreeCounterPerLetterAndExtension) {
  TempMachine machine;
  store::PrepareBinFolders();
  for (const char* name : {"C1.txt", "C3.TXT", "C1", "C01.doc", "C2.x.doc", "c1.doc"}) {
    WriteHostFile(machine.Host('C', std::string("EMBERIZE/") + name), "");
  }
  StoredNames names("C:\\EMBERIZE");
  EXPECT_EQ(StoredExtension("C:\\My.Pictures"), ".Pictures");
  EXPECT_EQ(StoredExtension("C:\\a.b\\noext"), "");
  EXPECT_EQ(names.Choose("C:\\x\\a.txt"), "C2.txt");
  names.Taken("C2.txt");
  EXPECT_EQ(names.Choose("C:\\y\\a.TXT"), "C4.TXT");  // C3.TXT is taken whatever the case
  EXPECT_EQ(names.Choose("C:\\folder"), "C2");
  EXPECT_EQ(names.Choose("C:\\z.doc"), "C2.doc");     // c1.doc is C1.doc; C01 and C2.x are not stored names
  EXPECT_EQ(names.Choose("c:\\temp\\q.DOC"), "c2.DOC");
}

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
  }
  void TearDown() override {
    platform::SetFaultHook({});
  }
  std::string Index() const { return ReadHostFile(machine_.Host('C', "EMBERIZE/info.shr")); }
  FILETIME LastWrite(const char* path) const {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(path, &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return data.ftLastWriteTime;
  }
  void Date(const char* path, WORD year) {
    SYSTEMTIME st{year, 6, 0, 15, 12, 0, 0, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
  }

  TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(SendTest, MovesUnderStoredNamesAndRecordsEachPair) {
  testing::MakeHostFolders(machine_.Host('C', "x"));
  testing::MakeHostFolders(machine_.Host('C', "y"));
  testing::MakeHostFolders(machine_.Host('C', "My.Pictures/inner"));
  WriteHostFile(machine_.Host('C', "x/a.txt"), "x");
  WriteHostFile(machine_.Host('C', "y/a.txt"), "y");
  WriteHostFile(machine_.Host('C', "My.Pictures/inner/p.png"), "p");
  WriteHostFile(machine_.Host('C', "README"), "r");
  EXPECT_TRUE(SendToBin(true, {"C:\\x\\a.txt", "c:\\y\\a.txt", "C:\\My.Pictures", "C:\\README", "C:\\EMBERIZE\\C1.txt"},
                        nullptr, true));
  EXPECT_EQ(Index(),
            "C:\\x\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
            "c:\\y\\a.txt\r\nc:\\EMBERIZE\\c2.txt\r\n"
            "C:\\My.Pictures\r\nC:\\EMBERIZE\\C1.Pictures\r\n"
            "C:\\README\r\nC:\\EMBERIZE\\C1\r\n");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/c2.txt")), "y");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C1.Pictures/inner/p.png")), "p");
  EXPECT_FALSE(HostExists(machine_.Host('C', "x/a.txt")));

  // A name is free again only once no pair names it: while the pair of an item deleted by hand is in
  // the index, a new item under that name would be listed (and restored) as the old one.
  std::filesystem::remove(machine_.Host('C', "EMBERIZE/C1.txt"));
  WriteHostFile(machine_.Host('C', "z.txt"), "z");
  EXPECT_TRUE(SendToBin(true, {"C:\\z.txt"}, nullptr, false));
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C3.txt")), "z");
  store::CompactIndexFiles();  // as a shred or a restore does
  WriteHostFile(machine_.Host('C', "v.txt"), "v");
  EXPECT_TRUE(SendToBin(true, {"C:\\v.txt"}, nullptr, false));
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C1.txt")), "v");
  // A name taken by a file of any date never is.
  WriteHostFile(machine_.Host('C', "EMBERIZE/C4.txt"), "old");
  Date("C:\\EMBERIZE\\C4.txt", 1975);
  WriteHostFile(machine_.Host('C', "w.txt"), "w");
  SendToBin(true, {"C:\\w.txt"}, nullptr, false);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C4.txt")), "old");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C5.txt")), "w");
}

// The summary of the names in use stands for a read of the bin folder and its index: with it a send
// chooses the name a read would choose; without it (the folder changed since, by hand or otherwise)
// the folder is read again.
TEST_F(SendTest, TheSummaryChoosesAsAReadOfTheFolderWould) {
  // Strays put in by hand (C1, C2, C4), a pair naming an item no longer there (C3), a name in another
  // case (c6.TXT).
  for (const char* name : {"C1.txt", "C2.txt", "C4.txt", "c6.TXT"}) WriteHostFile(machine_.Host('C', std::string("EMBERIZE/") + name), name);
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), "C:\\old.txt\r\nC:\\EMBERIZE\\C3.txt\r\n");
  // What a fresh read of the folder and the index would choose next.
  auto read_choice = [this] {
    StoredNames names("C:\\EMBERIZE");
    store::IndexLines index;
    EXPECT_TRUE(store::LoadIndexLines(store::IndexFilePath('c'), &index));
    for (size_t i = 1; i < index.lines.size(); i += 2) names.Taken(index.lines[i].substr(index.lines[i].rfind('\\') + 1));
    return names.Choose("C:\\x.txt");
  };
  auto send = [this](const std::string& name) {
    WriteHostFile(machine_.Host('C', name), name);
    usleep(20000);  // the folder's last change is then older than the summary the send begins
    EXPECT_TRUE(SendToBin(true, {"C:\\" + name}, nullptr, false));
  };
  auto trusted = [] {
    store::NameSummary summary;
    platform::ChangeStamps folder;
    std::int64_t begun = 0;
    return store::NameSummaryFile("C:\\EMBERIZE").Load(&summary, &folder, &begun);
  };
  struct Step {
    const char* change;  // what a person does before the send
    const char* stored;  // where the sent item goes
  } steps[] = {
      {"", "C5.txt"},            // read from the folder, and the summary written
      {"", "C7.txt"},            // from the summary: c6.TXT is taken whatever the case
      {"delete C2.txt", "C2.txt"},  // a stray deleted by hand frees its name
      {"delete C7.txt", "C8.txt"},  // an item deleted by hand does not: its pair still names it
      {"add C9.txt", "C10.txt"},
      {"empty the index", "C3.txt"},  // rewritten in place, which leaves the folder's stamps as they were
  };
  for (const Step& step : steps) {
    const std::string change = step.change;
    if (change.rfind("delete ", 0) == 0) std::filesystem::remove(machine_.Host('C', "EMBERIZE/" + change.substr(7)));
    if (change.rfind("add ", 0) == 0) WriteHostFile(machine_.Host('C', "EMBERIZE/" + change.substr(4)), "by hand");
    if (change == "empty the index") std::ofstream(machine_.Host('C', "EMBERIZE/info.shr"), std::ios::trunc);
    const std::string expected = read_choice();
    EXPECT_EQ(expected, step.stored) << step.change;
    send("s" + expected);
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/" + expected)), "s" + expected) << step.change;
    EXPECT_TRUE(trusted()) << "after sending into " << expected;
  }
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C9.txt")), "by hand");

  // A summary that is cut short is not trusted, whatever it says.
  const std::string summary = machine_.Host('C', "EMBERIZE/names.shr");
  const std::string text = ReadHostFile(summary);
  ASSERT_EQ(truncate(summary.c_str(), static_cast<off_t>(text.size() / 2)), 0);
  EXPECT_FALSE(trusted());
  EXPECT_EQ(read_choice(), "C7.txt");
  send("last.txt");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C7.txt")), "last.txt");
}

// A summary may think a name free that an entry has (one put in by hand within the tick of the clock
// in which the summary was written leaves the folder's stamps as they were): the name is found taken
// (looked at before its pair is written; at the last moment the move refuses to replace) and the next
// free name is taken, with no message; the summary is not trusted again.
TEST_F(SendTest, ANameTheSummaryThinksFreeIsNeverReplaced) {
  WriteHostFile(machine_.Host('C', "EMBERIZE/C1.txt"), "binned");
  WriteHostFile(machine_.Host('C', "EMBERIZE/C2.txt"), "by hand");
  usleep(20000);
  {
    // The summary as it was before C2.txt came, for the folder as it is now.
    store::NameSummaryFile file("C:\\EMBERIZE");
    std::int64_t begun = 0;
    ASSERT_TRUE(file.Begin(&begun));
    platform::ChangeStamps folder;
    ASSERT_TRUE(platform::GetChangeStamps("C:\\EMBERIZE", &folder));
    store::NameSummary summary;
    summary.used["c.txt"] = {{1, 1}};
    ASSERT_TRUE(file.Save(summary, folder, begun));
    ASSERT_TRUE(file.Load(&summary, &folder, &begun));
  }
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  WriteHostFile(machine_.Host('C', "b.txt"), "b");
  EXPECT_TRUE(SendToBin(true, {"C:\\a.txt", "C:\\b.txt"}, nullptr, false));
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C2.txt")), "by hand");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C3.txt")), "a");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C4.txt")), "b");
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C3.txt\r\nC:\\b.txt\r\nC:\\EMBERIZE\\C4.txt\r\n");
  EXPECT_TRUE(ui_->Events("message").empty());  // a name found taken is no failure to report
  store::NameSummary summary;
  platform::ChangeStamps folder;
  std::int64_t begun = 0;
  EXPECT_FALSE(store::NameSummaryFile("C:\\EMBERIZE").Load(&summary, &folder, &begun));
}

TEST_F(SendTest, StampsTheDateOfDeletionInLocalTime) {
  WriteHostFile(machine_.Host('C', "a.txt"), "x");
  Date("C:\\a.txt", 2001);
  FILETIME now, local;
  GetSystemTimeAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local);
  SendToBin(true, {"C:\\a.txt"}, nullptr, false);
  FILETIME stamped = LastWrite("C:\\EMBERIZE\\C1.txt");
  std::int64_t apart = static_cast<std::int64_t>(platform::FileTimeValue(stamped)) -
                       static_cast<std::int64_t>(platform::FileTimeValue(local));
  EXPECT_LT(std::llabs(apart), 3 * 10000000LL) << "the local time of sending, to two seconds";
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&stamped, &date, &time));
  FILETIME back;
  DosDateTimeToFileTime(date, time, &back);
  EXPECT_EQ(platform::FileTimeValue(back), platform::FileTimeValue(stamped));  // exactly a DOS time
}

TEST_F(SendTest, NothingIsHalfDone) {
  WriteHostFile(machine_.Host('C', "a.txt"), "x");
  Date("C:\\a.txt", 2001);
  const std::uint64_t before = platform::FileTimeValue(LastWrite("C:\\a.txt"));
  struct Case {
    const char* name;
    platform::FaultPoint point;
  } cases[] = {{"the move fails", platform::FaultPoint::kRename}, {"the pair cannot be written", platform::FaultPoint::kWrite}};
  for (const Case& c : cases) {
    platform::SetFaultHook(platform::FailNth(c.point, 1));
    SendToBin(true, {"C:\\a.txt"}, nullptr, false);
    platform::SetFaultHook({});
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "x") << c.name;
    EXPECT_EQ(platform::FileTimeValue(LastWrite("C:\\a.txt")), before) << c.name;
    EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/C1.txt"))) << c.name;
    EXPECT_EQ(Index(), "") << c.name;
  }
  // A path too long for the move stays where it is.
  std::string deep = "C:\\" + std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\" + std::string(14, 'f');
  testing::MakeHostFolders(machine_.Host('C', std::string(120, 'd') + "/" + std::string(120, 'e')));
  WriteHostFile(machine_.Host('C', std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(14, 'f')), "x");
  ASSERT_EQ(deep.size(), 259u);
  SendToBin(true, {deep}, nullptr, false);
  EXPECT_EQ(Index(), "");
}

TEST_F(SendTest, APairAfterABrokenLastLineIsStillAPair) {
  // What a hand edit or a lost write may leave at the end of an index file. Readers stop at a NUL byte:
  // what lies after one is seen by nobody and goes at the next compaction, so the pair is written where
  // the readers will see it, in its place.
  using namespace std::string_literals;
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"", ""},
      {"C:\\o.txt\r\nC:\\EMBERIZE\\C7.txt", "C:\\o.txt\r\nC:\\EMBERIZE\\C7.txt\r\n"},
      {"C:\\lone\r\n", "C:\\lone\r\n\r\n"},
      {"C:\\lone", "C:\\lone\r\n\r\n"},
      {"C:\\o.txt\nC:\\EMBERIZE\\C7.txt\nC:\\lone\r", "C:\\o.txt\nC:\\EMBERIZE\\C7.txt\nC:\\lone\r\r\n"},
      {"C:\\o.txt\r\nC:\\EMBERIZE\\C7.txt\r\n\0C:\\x\r\nC:\\EMBERIZE\\C8\r\n"s, "C:\\o.txt\r\nC:\\EMBERIZE\\C7.txt\r\n"},
      {"C:\\o.txt\r\nC:\\EMB\0ERIZE\\C7.txt\r\n"s, "C:\\o.txt\r\nC:\\EMB\r\n"},
  };
  for (const Case& c : cases) {
    WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), c.before);
    WriteHostFile(machine_.Host('C', "a.txt"), "a");
    SendToBin(true, {"C:\\a.txt"}, nullptr, false);
    EXPECT_EQ(Index(), c.after + "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n") << c.before;
    store::IndexLines seen;
    ASSERT_TRUE(store::LoadIndexLines("C:\\EMBERIZE\\info.shr", &seen));
    ASSERT_GE(seen.lines.size(), 2u);
    EXPECT_EQ(seen.lines[seen.lines.size() - 2], "C:\\a.txt") << c.before;
    EXPECT_EQ(seen.lines.back(), "C:\\EMBERIZE\\C1.txt") << c.before;
    std::filesystem::remove(machine_.Host('C', "EMBERIZE/C1.txt"));
  }
}

TEST_F(SendTest, NamesThatOthersRecordDuringASendAreNotHandedOut) {
  // While one send runs, another process records C2.txt for an item that never arrives (it died before
  // its move): by appending to the index, or with a compaction that rewrites it.
  const std::string index = machine_.Host('C', "EMBERIZE/info.shr");
  const std::string dead = "C:\\d\r\nC:\\EMBERIZE\\C9\r\n";
  const std::string ghost = "C:\\ghost.txt\r\nC:\\EMBERIZE\\C2.txt\r\n";
  struct Case {
    const char* how;
    std::function<void()> record;
  } cases[] = {
      {"appended", [&] { std::ofstream(index, std::ios::app) << ghost; }},
      {"rewritten", [&] {  // the dead pair dropped: what this send read of the file no longer holds
         WriteHostFile(index + ".new", ReadHostFile(index).substr(dead.size()) + ghost);
         std::filesystem::rename(index + ".new", index);
       }},
  };
  for (const Case& c : cases) {
    WriteHostFile(index, dead);
    std::filesystem::remove_all(machine_.Host('C', "EMBERIZE/C1.txt"));
    std::filesystem::remove_all(machine_.Host('C', "EMBERIZE/C3.txt"));
    WriteHostFile(machine_.Host('C', "a.txt"), "a");
    WriteHostFile(machine_.Host('C', "b.txt"), "b");
    int renames = 0;
    platform::SetFaultHook([&](platform::FaultPoint point) {
      if (point == platform::FaultPoint::kRename && ++renames == 1) c.record();  // as the first item moves
      return false;
    });
    // Others write under the index's lock, so they come between two leases of it: here every item is
    // a lease of its own.
    const auto lease = SetSendLease(std::chrono::milliseconds(0));
    SendToBin(true, {"C:\\a.txt", "C:\\b.txt"}, nullptr, false);
    SetSendLease(lease);
    platform::SetFaultHook({});
    EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C3.txt")), "b") << c.how;
    EXPECT_FALSE(HostExists(machine_.Host('C', "EMBERIZE/C2.txt"))) << c.how;
  }
}

TEST_F(SendTest, LetteredDrivesWithoutABinAreShreddedFirst) {
  std::string floppy = machine_.AddDrive('A', "removable");
  WriteHostFile(floppy + "/b.txt", "b");
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  ui_->Answer(IDYES);
  EXPECT_TRUE(SendToBin(true, {"C:\\a.txt", "A:\\b.txt"}, nullptr, false));
  auto asked = ui_->Events("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].text.find("delete 1 item(s) ?"), std::string::npos);
  EXPECT_FALSE(HostExists(floppy + "/b.txt"));
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
}

TEST_F(SendTest, DropsAreAskedAboutAndRecordedUnderTheirMappedNames) {
  testing::MakeHostFolders(machine_.Host('C', "RECYCLED"));
  WriteHostFile(machine_.Host('C', "RECYCLED/DC1.txt"), "1");
  WriteHostFile(machine_.Host('C', "RECYCLED/DC2.doc"), "2");
  const std::vector<std::string> paths = {"C:\\RECYCLED\\DC1.txt", "C:\\RECYCLED\\DC2.doc"};
  const std::vector<std::string> names = {"report.txt\"", "  "};
  IDataObject* drop = platform::CreatePathDataObject(paths, platform::DropForm::kWide, &names, true);
  ui_->AnswerForm([](platform::ui::Form& f) { f["BCancel"].Click(); });
  EXPECT_TRUE(SendToBin(false, {}, drop, false));
  EXPECT_EQ(Index(), "");  // No: nothing moves
  ui_->AnswerForm([](platform::ui::Form& f) { f["BOK"].Click(); });
  EXPECT_TRUE(SendToBin(false, {}, drop, false));
  drop->Release();
  EXPECT_EQ(ui_->Events("modal").back().text, "Send multiple items to Emberbox?");
  // The quote at the end of a mapped name goes; a blank name leaves the physical path.
  EXPECT_EQ(Index(),
            "C:\\RECYCLED\\report.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
            "C:\\RECYCLED\\DC2.doc\r\nC:\\EMBERIZE\\C1.doc\r\n");
  EXPECT_FALSE(SendToBin(false, {}, nullptr, true));
}

TEST_F(SendTest, TheExportSplitsPreparesAndSends) {
  std::filesystem::remove_all(machine_.Host('C', "EMBERIZE"));
  EXPECT_FALSE(ExtPreparateData("\0\0", 0, true));
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/info.shr")));  // prepared even so
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  std::string buffer("C:\\a.txt\0\0", 10);
  buffer.resize(260, '\0');
  EXPECT_TRUE(ExtPreparateData(buffer.data(), 1, false));
  EXPECT_EQ(Index(), "C:\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_TRUE(SendToBin(true, {"C:\\EMBERIZE\\C1.txt"}, nullptr, false));  // ignored, still true
  EXPECT_FALSE(SendToBin(true, {}, nullptr, true));
}

// Paths from outside that climb out of their drive, pass a link out of it, hold a name Windows cannot
// hold, or lead into a bin folder by another way than its name: nothing is moved, nothing outside the
// item is touched, and the bin's own files stay.
TEST_F(SendTest, HostilePathsMoveNothing) {
  const std::filesystem::path outside = machine_.Host('C', "..") + "/outside";
  std::filesystem::create_directories(outside);
  WriteHostFile((outside / "secret.txt").string(), "secret");
  testing::MakeHostFolders(machine_.Host('C', "docs"));
  std::filesystem::create_directory_symlink(outside, machine_.Host('C', "docs/out"));
  std::filesystem::create_directory_symlink("../EMBERIZE", machine_.Host('C', "docs/bin"));
  WriteHostFile(machine_.Host('C', "EMBERIZE/C7.txt"), "binned");
  const std::string index = "C:\\a.txt\r\nC:\\EMBERIZE\\C7.txt\r\n";
  WriteHostFile(machine_.Host('C', "EMBERIZE/info.shr"), index);

  const std::vector<std::string> hostile = {
      "C:\\..\\outside\\secret.txt",        "C:\\docs\\out\\secret.txt",
      "C:\\docs\\bad|name.txt",             "C:\\docs\\..\\EMBERIZE\\info.shr", "C:\\docs\\bin\\C7.txt",
      "C:\\docs\\bin\\info.shr",            "C:\\EMBERIZE",               "c:\\emberize.\\desktop.ini",
  };
  for (const std::string& path : hostile) {
    SendToBin(true, {path}, nullptr, false);
    EXPECT_EQ(Index(), index) << path;
    EXPECT_EQ(ReadHostFile((outside / "secret.txt").string()), "secret") << path;
  }
  EXPECT_EQ(ReadHostFile((outside / "secret.txt").string()), "secret");
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "EMBERIZE/C7.txt")), "binned");
  EXPECT_TRUE(HostExists(machine_.Host('C', "EMBERIZE/desktop.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(machine_.Host('C', "docs/out")));
  // Nothing came into the bin folder but its own files (the summary of names among them).
  for (const auto& entry : std::filesystem::directory_iterator(machine_.Host('C', "EMBERIZE"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "C7.txt" || store::IsBinFolderFile(name)) << name;
  }
}

// A failed move shows the shell's message box, which waits for a person. Meanwhile every other writer
// of the index (another send, a compaction) goes on; and a writer that holds the index's lock for too
// long (stopped, hung) makes the others give up their work instead of waiting for ever.
TEST_F(SendTest, NoWriterWaitsForAMessageBoxOrForEver) {
  WriteHostFile(machine_.Host('C', "a.txt"), "a");
  WriteHostFile(machine_.Host('C', "b.txt"), "b");
  int shown[2], closed[2];
  ASSERT_EQ(pipe(shown), 0);
  ASSERT_EQ(pipe(closed), 0);
  const auto previous = store::SetIndexLockTimeout(std::chrono::seconds(20));
  pid_t child = fork();
  if (child == 0) {
    // The box stays up until the parent closes it.
    platform::SetErrorReporter([&](const std::string&, const std::string&) {
      char byte = 1;
      (void)!write(shown[1], &byte, 1);
      (void)!read(closed[0], &byte, 1);
    });
    platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kRename, 1));
    SendToBin(true, {"C:\\a.txt"}, nullptr, false);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(shown[0], &byte, 1), 1);  // the message box is up
  SendToBin(true, {"C:\\b.txt"}, nullptr, false);
  EXPECT_EQ(Index(), "C:\\b.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  EXPECT_TRUE(store::CompactIndexFile("C:\\EMBERIZE\\info.shr"));
  (void)!write(closed[1], &byte, 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "a");

  // A writer that keeps the lock: the send leaves its item where it is.
  child = fork();
  if (child == 0) {
    store::IndexWriteLock lock("C:\\EMBERIZE\\info.shr");
    char held = lock.held();
    (void)!write(shown[1], &held, 1);
    (void)!read(closed[0], &held, 1);
    _exit(0);
  }
  ASSERT_EQ(read(shown[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  store::SetIndexLockTimeout(std::chrono::milliseconds(100));
  SendToBin(true, {"C:\\a.txt"}, nullptr, false);
  EXPECT_FALSE(store::CompactIndexFile("C:\\EMBERIZE\\info.shr"));
  (void)!write(closed[1], &byte, 1);
  waitpid(child, &status, 0);
  store::SetIndexLockTimeout(previous);
  EXPECT_EQ(ReadHostFile(machine_.Host('C', "a.txt")), "a");
  EXPECT_EQ(Index(), "C:\\b.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
  for (int fd : {shown[0], shown[1], closed[0], closed[1]}) close(fd);
}

}  // namespace
}  // namespace emberbox::intake
