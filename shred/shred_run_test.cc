/*
 * Exercises ShredItems and ShredAllItems end to end on a TempMachine, whose drive paths map onto
 * host paths that the tests read and write directly. A scripted UI records every message box,
 * caption, progress position and window event and supplies the answer to the question. Fault hooks
 * make the Nth delete, write or flush fail, and registry faults deny the settings key. A typical
 * test fills a bin, queues an answer, runs, and then checks the host files, the raw index text,
 * the ShredReport and the single end-of-run notice.
 */
#include "shred/shred_run.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_time.h"
#include "platform/base/last_error.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/terminal_backend.h"
#include "restore/drag_staging.h"
#include "settings/settings.h"
#include "shred/shred_all.h"
#include "store/bin_folders.h"
#include "testing/held_file.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::shred {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

class ShredRunTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are constructed, so the bin folders are prepared on this test's
  // own machine_.
  void SetUp() override {
    store::PrepareBinFolders();
  }
  void TearDown() override {
    // Faults are cleared here as well as inside the tests, so a test that fails part-way never
    // leaves a failing delete or a denied key for the next test.
    platform::SetFaultHook({});
    platform::SetRegistryFaults("");
  }

  // Maps a drive-relative path into the host tree of machine_; drive C unless another is given.
  std::string Host(const std::string& relative, char drive = 'C') const { return machine_.Host(drive, relative); }
  // The C: bin's index as raw text: lines in pairs, the original path and then the stored path,
  // each ending in CRLF, so comparisons below are exact.
  std::string Index(char drive = 'C') const { return ReadHostFile(Host("EMBERIZE/info.shr", drive)); }

  // Stores settings values as the option editors do.
  void SetSetting(const char* name, DWORD value) {
    HKEY key;
    // An ASSERT here only returns from this helper, not from the calling test; the key is created
    // when it is missing.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settings::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The value is stored as a 4-byte REG_DWORD, the form Setting reads back.
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
  }
  // A settings value as stored; -1 when it is missing.
  LONG Setting(const char* name) {
    HKEY key;
    // A missing key, a missing value and a value of another type all give -1, which the tests use
    // to show that the run neither read nor wrote a setting.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settings::kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = 4, type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD ? static_cast<LONG>(value) : -1;
  }

  // A bin on C: with a.txt (from C:\Docs), a read-only b.txt, and a binned folder C3 holding two files.
  void FillBin() {
    WriteHostFile(Host("EMBERIZE/C1.txt"), "alpha");
    WriteHostFile(Host("EMBERIZE/C2.txt"), "beta");
    // C2 is made read-only so that the full-run test shows read-only files are shredded too.
    SetFileAttributesA("C:\\EMBERIZE\\C2.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    testing::MakeHostFolders(Host("EMBERIZE/C3/sub"));
    WriteHostFile(Host("EMBERIZE/C3/x.doc"), "gamma");
    WriteHostFile(Host("EMBERIZE/C3/sub/y.doc"), "delta");
    // Three pairs: two binned files and the binned folder C3, whose original is C:\Work. Tests
    // that compact the index expect the pairs of shredded items to drop out.
    WriteHostFile(Host("EMBERIZE/info.shr"),
                  "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
                  "C:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"
                  "C:\\Work\r\nC:\\EMBERIZE\\C3\r\n");
  }
  std::vector<std::string> BinItems() const {
    // Files come before the folder, the order in which the run handles its items.
    return {"C:\\EMBERIZE\\C1.txt", "C:\\EMBERIZE\\C2.txt", "C:\\EMBERIZE\\C3"};
  }
  // The notice a run shows at its end about what it left; empty when there is none.
  std::string Notice() const {
    // Only messages with the report caption count; more than one is a failure, and each must be an
    // OK box with a warning icon.
    std::string text;
    for (const auto& message : ui_->Events("message")) {
      if (message.form != kShredReportCaption) continue;
      EXPECT_TRUE(text.empty()) << "more than one notice";
      EXPECT_EQ(message.number, static_cast<int>(MB_OK | MB_ICONWARNING));
      text = message.text;
    }
    return text;
  }

  TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(ShredRunTest, NothingToShredAsksNothing) {
  // With an empty list nothing is shown and the shred count is never written, so the setting stays
  // missing (-1).
  ShredItems({}, true, nullptr);
  EXPECT_TRUE(ui_->events().empty());
  EXPECT_EQ(Setting(settings::kShredCount), -1);
}

TEST_F(ShredRunTest, AnsweringNoChangesNothing) {
  FillBin();
  const std::string index = Index();
  // Answering No must leave the index, the files and the settings exactly as they were.
  ui_->Answer(IDNO);
  ShredItems(BinItems(), true, nullptr);
  auto asked = ui_->Events("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].form, "Please use caution");
  EXPECT_EQ(asked[0].text,
            "Caution: You are about to emberize one or more items.\r\r"
            "Once items are emberized, there is no way to restore them.\r\r"
            "Are you completely sure that you want to permanently delete 3 item(s) ?");
  // MB_DEFBUTTON2 makes No the default button of the Yes/No question.
  EXPECT_EQ(asked[0].number, static_cast<int>(MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL));
  EXPECT_EQ(Index(), index);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "alpha");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/y.doc")), "delta");
  EXPECT_EQ(Setting(settings::kShredCount), -1);  // the settings are read only after the question
}

TEST_F(ShredRunTest, ShredsEverythingWithProgressAndCompactsTheIndex) {
  FillBin();
  // Three passes over four files; the progress window is on.
  SetSetting(settings::kShredCount, 3);
  SetSetting(settings::kShowIndicator, 1);
  ui_->Answer(IDYES);
  ShredItems(BinItems(), true, nullptr);

  for (const char* gone : {"EMBERIZE/C1.txt", "EMBERIZE/C2.txt", "EMBERIZE/C3"}) EXPECT_FALSE(HostExists(Host(gone)));
  EXPECT_EQ(Index(), "");
  // The files' own names as the index gives them, upper-cased; files inside a binned folder have none.
  EXPECT_EQ(ui_->Captions("LCFile"),
            (std::vector<std::string>{"C:\\DOCS\\A.TXT", "C:\\DOCS\\B.TXT", "C:\\EMBERIZE\\C3\\x.doc",
                                      "C:\\EMBERIZE\\C3\\sub\\y.doc"}));
  std::vector<int> current = ui_->Positions("PBCurrent");
  // 17 positions: the first 0 when the window is shown, then 0,1,2,3 for each of the four files (1
  // + 4 × 4).
  EXPECT_EQ(current, (std::vector<int>{0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));  // shown at 0 first
  // The total bar moves once per file, 0 through 4, matching its maximum of 4; the current bar's
  // maximum is the pass count, 3.
  EXPECT_EQ(ui_->Positions("PBTotal"), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ui_->Events("max", "PBTotal").back().number, 4);
  EXPECT_EQ(ui_->Events("max", "PBCurrent").back().number, 3);
  EXPECT_EQ(ui_->events().back().kind, "hide");
}

TEST_F(ShredRunTest, ATerminalShowsTheProgressWindowAsOneLine) {
  FillBin();
  SetSetting(settings::kShredCount, 2);
  SetSetting(settings::kShowIndicator, 1);
  std::FILE* log = std::tmpfile();
  // The previous backend is handed back by SetBackend and restored after the run, so the later
  // tests keep their scripted UI.
  auto scripted = platform::ui::SetBackend(
      std::make_unique<platform::ui::TerminalBackend>(platform::ui::TerminalBackend::Options{true, log, -1, {}}));
  ShredItems(BinItems(), true, nullptr);
  platform::ui::SetBackend(std::move(scripted));
  std::rewind(log);
  char text[2048] = {};
  // At most 2047 bytes are read, leaving the buffer's final zero in place.
  const std::string said(text, std::fread(text, 1, sizeof text - 1, log));
  std::fclose(log);
  // In a log, the window as it was first shown and as it was left.
  EXPECT_NE(said.find("\n[....................] 0 of 4 files, pass 0 of 2: \n"
                      "[####################] 4 of 4 files, pass 2 of 2: C:\\EMBERIZE\\C3\\sub\\y.doc\n"),
            std::string::npos)
      << said;
}

TEST_F(ShredRunTest, MissingSettingsAreWrittenBackAndAFailingKeyStopsTheRun) {
  WriteHostFile(Host("f.txt"), "data");
  ui_->Answer(IDYES);
  // With no settings stored, the run writes back both defaults (1 pass, indicator on); since
  // from_bin is false, the caption is the path itself.
  ShredItems({"C:\\f.txt"}, false, nullptr);
  EXPECT_FALSE(HostExists(Host("f.txt")));
  EXPECT_EQ(Setting(settings::kShredCount), 1);
  EXPECT_EQ(Setting(settings::kShowIndicator), 1);
  EXPECT_EQ(ui_->Captions("LCFile"), std::vector<std::string>{"C:\\f.txt"});  // not from the bin: the path

  // A second machine with its own bin; its files are reached through fresh.Host.
  TempMachine fresh;
  store::PrepareBinFolders();
  WriteHostFile(fresh.Host('C', "g.txt"), "data");
  // Once HKCU cannot be opened, the run shows the question and then a second box saying nothing
  // was emberized, and g.txt keeps its data.
  ASSERT_TRUE(platform::SetRegistryFaults("deny-open HKCU"));
  ui_->Clear();
  ui_->Answer(IDYES);
  ShredItems({"C:\\g.txt"}, false, nullptr);
  EXPECT_EQ(ReadHostFile(fresh.Host('C', "g.txt")), "data");
  auto messages = ui_->Events("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].text.find("Nothing was emberized"), std::string::npos) << messages[1].text;
}

TEST_F(ShredRunTest, JustBeforeDeletionAFileIsEmptyAndDated1990) {
  WriteHostFile(Host("f.txt"), "data");
  FILETIME fixed;
  // Checks that the two DOS words convert to 1990 and to a seconds value of 12 before they are
  // used as the expected stamp.
  ASSERT_TRUE(DosDateTimeToFileTime(kShredDosDate, kShredDosTime, &fixed));
  SYSTEMTIME st;
  FileTimeToSystemTime(&fixed, &st);
  EXPECT_EQ(st.wYear, 1990);
  EXPECT_EQ(st.wSecond, 12);
  struct stat seen {};
  bool looked = false;
  const std::string host = Host("f.txt");
  // At the first delete point the file is stat'ed; returning false lets every operation go ahead.
  platform::SetFaultHook([&](platform::FaultPoint p) {
    if (p == platform::FaultPoint::kDelete && !looked) looked = stat(host.c_str(), &seen) == 0;
    return false;
  });
  ui_->Answer(IDYES);
  // Two passes of 0xFF, files deleted, progress window off.
  TShredOptions options{2, 1, 0xFF, 0};
  ShredItems({"C:\\f.txt"}, false, &options);
  ASSERT_TRUE(looked);
  // By the time of the delete the file has been truncated to zero and both its access and
  // modification times carry the fixed stamp.
  EXPECT_EQ(seen.st_size, 0);
  timespec want = platform::TimespecFromFileTime(fixed);
  EXPECT_EQ(seen.st_mtim.tv_sec, want.tv_sec);
  EXPECT_EQ(seen.st_atim.tv_sec, want.tv_sec);
  EXPECT_FALSE(HostExists(host));
  EXPECT_TRUE(ui_->Events("show").empty());  // the options turned the progress window off
}

TEST_F(ShredRunTest, OptionsReplaceTheSettings) {
  // Passes 0: nothing is written, the file still goes.
  WriteHostFile(Host("f.txt"), "data");
  int writes = 0;
  // Counts write points only; a pass count of 0 must produce none and still delete the file.
  platform::SetFaultHook([&writes](platform::FaultPoint p) {
    writes += p == platform::FaultPoint::kWrite;
    return false;
  });
  ui_->Answer(IDYES);
  TShredOptions none{0, 1, 0, 0};
  ShredItems({"C:\\f.txt"}, false, &none);
  platform::SetFaultHook({});
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(HostExists(Host("f.txt")));

  // DeleteFiles off: binned files stay, overwritten and listed; binned folders go.
  FillBin();
  ui_->Answer(IDYES);
  // One pass of 'z' with DeleteFiles 0: each byte of the original length is replaced ("alpha" →
  // "zzzzz", "beta" → "zzzz").
  TShredOptions keep{1, 0, 'z', 0};
  ShredItems(BinItems(), true, &keep);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "zzzzz");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "zzzz");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C3")));
  // The kept files keep their pairs; the folder's pair goes with the folder.
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
}

TEST_F(ShredRunTest, AFileInUseStaysInTheBinWithItsPair) {
  FillBin();
  {
    // The holder shares only reading, so the run cannot open C1 to write: C1 keeps "alpha" and its
    // pair, while C2 and C3 are shredded and drop out of the index.
    testing::HeldByAnotherProcess holder("C:\\EMBERIZE\\C1.txt", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(holder.opened());
    ui_->Answer(IDYES);
    ShredItems(BinItems(), true, nullptr);
  }
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "alpha");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C2.txt")));
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
}

TEST_F(ShredRunTest, AFailedDeleteEndsTheRunAndLeavesTheItemsAfterIt) {
  FillBin();
  // The first delete fails. C1 has already been overwritten and truncated, and the run stops after
  // it.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kDelete, 1));
  ui_->Answer(IDYES);
  ShredReport report;
  ShredItems(BinItems(), true, nullptr, &report);
  platform::SetFaultHook({});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "");     // overwritten and truncated, its delete failed
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "beta");  // never reached
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/x.doc")), "gamma");  // nor the folder: nothing of it goes unwritten
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/y.doc")), "delta");
  // C1 is reported with the shell's error; C2 and C3 are reported with ERROR_REQUEST_ABORTED; the
  // index is untouched.
  ASSERT_EQ(report.left.size(), 3u);
  EXPECT_EQ(report.left[0].file, "C:\\EMBERIZE\\C1.txt");
  EXPECT_EQ(report.left[0].error, ERROR_GEN_FAILURE);
  EXPECT_EQ(report.left[1].item, "C:\\EMBERIZE\\C2.txt");
  EXPECT_EQ(report.left[2].item, "C:\\EMBERIZE\\C3");
  EXPECT_EQ(report.left[2].error, ERROR_REQUEST_ABORTED);
  // The shell says why its delete failed; the run's notice says what that left.
  EXPECT_NE(ui_->Events("message")[1].form.find("Error Deleting"), std::string::npos);
  EXPECT_NE(Notice().find("The run stopped there: 2 more item(s) were left as they were."), std::string::npos);
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"
                     "C:\\Work\r\nC:\\EMBERIZE\\C3\r\n");
}

// Sets or clears the immutable flag of a host file: not even root may then open it for writing.
bool SetImmutable(const std::string& host, bool on) {
  // FS_IOC_GETFLAGS and FS_IOC_SETFLAGS work on a read-only descriptor. The function returns false
  // when the file system lacks the flag or the process may not change it.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST_F(ShredRunTest, AFolderWithAFileThatCannotBeOverwrittenStaysWhole) {
  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {
      {"open in another program", ERROR_SHARING_VIOLATION},
      {"a write that fails", ERROR_DISK_FULL},
      {"not writable, not even by root", ERROR_ACCESS_DENIED},
  };
  // Each case refills the bin and clears the UI log, so the run starts from the same state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_->Clear();
    FillBin();
    const std::string held = Host("EMBERIZE/C3/sub/y.doc");
    std::optional<testing::HeldByAnotherProcess> holder;
    if (c.error == ERROR_SHARING_VIOLATION) {
      holder.emplace("C:\\EMBERIZE\\C3\\sub\\y.doc", GENERIC_READ, FILE_SHARE_READ);
      ASSERT_TRUE(holder->opened());
    } else if (c.error == ERROR_DISK_FULL) {
      // With the default single pass, each file takes one write, so the fourth write is y.doc's.
      platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kWrite, 4));  // C1, C2, x.doc, then y.doc
    } else if (!SetImmutable(held, true)) {
      std::printf("the file system cannot make a file immutable here: case left out\n");
      continue;
    }
    ui_->Answer(IDYES);
    ShredReport report;
    ShredItems(BinItems(), true, nullptr, &report);
    platform::SetFaultHook({});
    // The holder and the immutable flag are released before the checks, so the files can be read
    // and refilled; clearing a flag that was never set is harmless.
    holder.reset();
    SetImmutable(held, false);

    EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));  // the other items are shredded
    EXPECT_FALSE(HostExists(Host("EMBERIZE/C2.txt")));
    // x.doc was overwritten with the default zero fill, but it stays because its folder cannot go
    // whole.
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/x.doc")), std::string(5, '\0'));  // overwritten, and kept
    EXPECT_TRUE(HostExists(held));
    ASSERT_EQ(report.left.size(), 1u);
    EXPECT_EQ(report.left[0].item, "C:\\EMBERIZE\\C3");
    EXPECT_EQ(report.left[0].file, "C:\\EMBERIZE\\C3\\sub\\y.doc");
    EXPECT_EQ(report.left[0].error, c.error);
    EXPECT_EQ(Notice(), std::string("1 item(s) were not shredded because of these files:\r\r"
                                    "C:\\EMBERIZE\\C3\\sub\\y.doc: ") +
                            platform::Win32ErrorMessage(c.error));
    // Only C3's pair survives; the two shredded files drop out of the index.
    EXPECT_EQ(Index(), "C:\\Work\r\nC:\\EMBERIZE\\C3\r\n");
  }
}

TEST_F(ShredRunTest, AFolderGoesOnlyWhenTheRunSawAllOfIt) {
  // What the folder reading does not show: a file that came after the folder was read, and one whose
  // path passes the host's path limit.
  for (bool late : {true, false}) {
    SCOPED_TRACE(late ? "a file that came later" : "a file beyond the path limit");
    ui_->Clear();
    FillBin();
    bool made = false;
    if (late) {
      // The callback runs whenever the run pumps messages; the flag makes it create late.txt only
      // once, after the folder has been read.
      ui_->OnProcessMessages([&] {
        if (!made) WriteHostFile(Host("EMBERIZE/C3/sub/late.txt"), "late");
        made = true;
      });
    } else {
      // A file 24 folders deep, whose path passes the host's limit, so the folder reading does not
      // list it.
      testing::WriteDeepHostFile(Host("EMBERIZE/C3/sub"), 24, "deep");
    }
    ui_->Answer(IDYES);
    ShredReport report;
    ShredItems({"C:\\EMBERIZE\\C3"}, true, nullptr, &report);
    ui_->OnProcessMessages({});
    // Every file the run saw is still overwritten with zeros, but the folder is reported as a
    // whole with ERROR_CANT_ACCESS_FILE.
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/x.doc")), std::string(5, '\0'));
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/y.doc")), std::string(5, '\0'));
    if (late) {
      EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/late.txt")), "late");
    }
    ASSERT_EQ(report.left.size(), 1u);
    EXPECT_EQ(report.left[0].file, "C:\\EMBERIZE\\C3");
    EXPECT_EQ(report.left[0].error, ERROR_CANT_ACCESS_FILE);
    EXPECT_NE(Notice().find("C:\\EMBERIZE\\C3: The file cannot be accessed by the system."), std::string::npos);
    // Removing a path that does not exist is not an error, so the deep case needs no check here.
    std::filesystem::remove_all(Host("EMBERIZE/C3/sub/late.txt"));
  }
}

TEST_F(ShredRunTest, AFolderWhosePassesCannotBeFlushedStays) {
  // A folder's last passes reach the disk by one flush of its file system, before anything of it goes:
  // with one pass, the first flush of the run is that one.
  FillBin();
  // The first flush fails: with one pass, that is the flush of C3's last passes, so nothing of C3
  // is deleted and its pair stays.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kFlush, 1));
  ui_->Answer(IDYES);
  ShredReport report;
  constexpr TShredOptions kOnePass{1, 1, 0, 0};
  ShredItems({"C:\\EMBERIZE\\C3"}, true, &kOnePass, &report);
  platform::SetFaultHook({});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/x.doc")), std::string(5, '\0'));
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/y.doc")), std::string(5, '\0'));
  ASSERT_EQ(report.left.size(), 1u);
  EXPECT_EQ(report.left[0].file, "C:\\EMBERIZE\\C3");
  EXPECT_EQ(report.left[0].error, ERROR_GEN_FAILURE);
  EXPECT_NE(Index().find("C:\\EMBERIZE\\C3"), std::string::npos);
  // Once it can be flushed, it goes.
  ui_->Answer(IDYES);
  // The same report object comes back empty, so each run replaces what the report held rather than
  // adding to it.
  ShredItems({"C:\\EMBERIZE\\C3"}, true, &kOnePass, &report);
  EXPECT_TRUE(report.left.empty());
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C3")));
}

TEST_F(ShredRunTest, ADeepFolderIsOverwrittenWholeBeforeAnythingOfItIsDeleted) {
  // Inner paths of more than 259 characters, and a hard link outside the bin that sees the file.
  std::string deep = "EMBERIZE/C3";
  // Five 60-character segments make the inner path 316 characters under C:\, past 259.
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  struct Case {
    const char* name;
    TShredOptions options;
    std::string seen_before_deleting;  // through the link, when the item's first file goes
    std::string seen_after;
  } cases[] = {
      {"shredded", {1, 1, 0, 0}, std::string(6, '\0'), ""},
      {"overwritten, kept", {2, 0, 'z', 0}, "zzzzzz", "zzzzzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillBin();
    testing::MakeHostFolders(Host(deep));
    WriteHostFile(Host(deep + "/deep.doc"), "secret");
    testing::MakeHostFolders(Host("Outside"));
    // A link left by the previous case is removed first, so create_hard_link does not fail on an
    // existing name.
    std::filesystem::remove(Host("Outside/link.doc"));
    std::filesystem::create_hard_link(Host(deep + "/deep.doc"), Host("Outside/link.doc"));
    std::string seen;
    bool looked = false;
    platform::SetFaultHook([&](platform::FaultPoint p) {
      if (p == platform::FaultPoint::kDelete && !looked) seen = ReadHostFile(Host("Outside/link.doc"));
      looked = looked || p == platform::FaultPoint::kDelete;
      return false;
    });
    ui_->Answer(IDYES);
    ShredReport report;
    ShredItems({"C:\\EMBERIZE\\C3"}, true, &c.options, &report);
    platform::SetFaultHook({});
    EXPECT_TRUE(report.left.empty());
    EXPECT_FALSE(HostExists(Host("EMBERIZE/C3")));
    EXPECT_EQ(seen, c.seen_before_deleting);
    EXPECT_EQ(ReadHostFile(Host("Outside/link.doc")), c.seen_after);
    // Only the item passed to the run leaves the index; C1 and C2 were never named.
    EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
  }
}

TEST_F(ShredRunTest, FoldersAreDeletedLastFoundFirst) {
  testing::MakeHostFolders(Host("A/B/C"));
  struct Case {
    int failing_delete;
    std::vector<const char*> kept;
  } cases[] = {{1, {"A", "A/B", "A/B/C"}}, {2, {"A", "A/B"}}, {3, {"A"}}};
  for (const Case& c : cases) {
    // The folders are recreated for each case, since earlier cases delete some of them.
    testing::MakeHostFolders(Host("A/B/C"));
    platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kDelete, c.failing_delete));
    ui_->Answer(IDYES);
    ShredItems({"C:\\A"}, false, nullptr);
    platform::SetFaultHook({});
    for (const char* kept : c.kept) EXPECT_TRUE(HostExists(Host(kept))) << c.failing_delete << " " << kept;
    EXPECT_EQ(HostExists(Host("A/B/C")), c.failing_delete == 1);
  }
}

TEST_F(ShredRunTest, LinksAndSpecialFilesAreDeletedNeverOpened) {
  testing::MakeHostFolders(Host("Outside"));
  WriteHostFile(Host("Outside/keep.txt"), "precious");
  testing::MakeHostFolders(Host("EMBERIZE/C1"));
  std::filesystem::create_symlink(Host("Outside/keep.txt"), Host("EMBERIZE/C1/file-link"));
  std::filesystem::create_directory_symlink(Host("Outside"), Host("EMBERIZE/C1/folder-link"));
  std::filesystem::create_directory_symlink(Host("Outside"), Host("EMBERIZE/C2"));
  std::filesystem::create_symlink(Host("Outside/keep.txt"), Host("EMBERIZE/C3.txt"));
  ASSERT_EQ(mkfifo(Host("EMBERIZE/C1/fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Host("EMBERIZE/C4").c_str(), 0666), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Host("EMBERIZE/C1/socket");
  // sun_path has a fixed size, so a longer host path could not be bound.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding creates the socket's file, which remains after the descriptor is closed.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);
  ui_->Answer(IDYES);
  ShredReport report;
  // Folder links, file links, a fifo and the items inside C1 are removed as themselves; the target
  // keep.txt keeps its content, and nothing is reported.
  ShredItems({"C:\\EMBERIZE\\C1", "C:\\EMBERIZE\\C2", "C:\\EMBERIZE\\C3.txt", "C:\\EMBERIZE\\C4"}, true, nullptr,
             &report);
  EXPECT_EQ(ReadHostFile(Host("Outside/keep.txt")), "precious");
  for (const char* gone : {"EMBERIZE/C1", "EMBERIZE/C2", "EMBERIZE/C3.txt", "EMBERIZE/C4"}) {
    EXPECT_FALSE(HostExists(Host(gone))) << gone;
  }
  EXPECT_TRUE(report.left.empty());
  EXPECT_EQ(Notice(), "");
}

TEST_F(ShredRunTest, ShredAllTakesEveryEntryOfEveryBin) {
  ui_->Answer(IDYES);
  // An empty bin still returns true and shows no question.
  EXPECT_TRUE(ShredAllItems(nullptr));
  EXPECT_TRUE(ui_->events().empty());  // an empty bin asks nothing

  machine_.AddDrive('D');
  store::PrepareBinFolders();
  testing::MakeHostFolders(Host("EMBERIZE/D1", 'D'));
  WriteHostFile(Host("EMBERIZE/D1/f", 'D'), "x");
  WriteHostFile(Host("EMBERIZE/stray.bin"), "not in any index");
  // What an interrupted compaction or desktop.ini rewrite leaves is the folder's, not an item.
  WriteHostFile(Host("EMBERIZE/info.shr.new"), "half an index");
  WriteHostFile(Host("EMBERIZE/desktop.ini.emberbox-tmp-4242", 'D'), "[.ShellClassInfo]");
  // stray.bin counts as an item even though no index names it; the half-written index and the
  // temporary desktop.ini belong to their folders and are left out. Drive letters come back
  // lower-case.
  EXPECT_EQ(store::BinEntries(), (std::vector<std::string>{"c:\\EMBERIZE\\stray.bin", "d:\\EMBERIZE\\D1"}));
  EXPECT_TRUE(ShredAllItems(nullptr));
  ASSERT_EQ(ui_->Events("message").size(), 1u);
  EXPECT_NE(ui_->Events("message")[0].text.find(" 2 item(s) ?"), std::string::npos);
  EXPECT_FALSE(HostExists(Host("EMBERIZE/stray.bin")));
  EXPECT_FALSE(HostExists(Host("EMBERIZE/D1", 'D')));
  // The run leaves D:'s index file and C:'s desktop.ini in place.
  EXPECT_TRUE(HostExists(Host("EMBERIZE/info.shr", 'D')));
  EXPECT_TRUE(HostExists(Host("EMBERIZE/desktop.ini")));
}

// The folder a drag out stages its items in is the bin's own, like its index. While another process's
// drag has an item staged there, shredding the whole bin leaves it (its way back with it); once that
// process is gone, the item is put back first and shredded as the item it is.
TEST_F(ShredRunTest, ShredAllLeavesARunningDragsStagedItemsAndTakesAGoneOnes) {
  WriteHostFile(Host("EMBERIZE/C1.txt"), "alpha");
  WriteHostFile(Host("EMBERIZE/C2.txt"), "beta");
  WriteHostFile(Host("EMBERIZE/info.shr"),
                "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
  // The child stages C1 for a drag out, reports whether the staged path lies under DragOut, and
  // then waits until the parent has shredded.
  testing::ChildProcess drag([](testing::ChildProcess& self) {
    store::TShredItem item{};
    store::SetShredField(item.OriginalPath, "C:\\Docs\\a.txt");
    store::SetShredField(item.StoredPath, "C:\\EMBERIZE\\C1.txt");
    self.Send(restore::StageForDragOut({item}).front().find("DragOut") != std::string::npos ? 'y' : 'n');
    self.Receive();  // its drag runs until the parent has shredded; then it ends without a put-back
    return 0;
  });
  ASSERT_EQ(drag.Receive(), 'y');
  // While the child runs, its staged item is not a bin entry, so only C2 is taken.
  EXPECT_EQ(store::BinEntries(), std::vector<std::string>{"c:\\EMBERIZE\\C2.txt"});
  ui_->Answer(IDYES);
  EXPECT_TRUE(ShredAllItems(nullptr));
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C2.txt")));
  // The staged copy and its .from file, which holds the original path, survive the shred.
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt/a.txt")), "alpha");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/DragOut/C1.txt.from")), "C:\\Docs\\a.txt");

  // The child ends without putting C1 back; the next run restores it first and asks about exactly
  // 1 item.
  drag.Send('x');
  EXPECT_EQ(drag.Wait(), 0);
  ui_->Answer(IDYES);
  EXPECT_TRUE(ShredAllItems(nullptr));
  ASSERT_EQ(ui_->Events("message").size(), 2u);
  EXPECT_NE(ui_->Events("message")[1].text.find(" 1 item(s) ?"), std::string::npos);
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C1.txt")));
  // Shredding the restored C1 also removes the emptied DragOut folder.
  EXPECT_FALSE(HostExists(Host("EMBERIZE/DragOut")));
}

}  // namespace
}  // namespace emberbox::shred
