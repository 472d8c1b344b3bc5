#include "shred/shred_run.h"

#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/registry.h"
#include "platform/ui/message_box.h"
#include "settings/settings.h"
#include "shred/shred_all.h"
#include "store/bin_folders.h"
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
  void SetUp() override {
    store::PrepareBinFolders();
  }
  void TearDown() override {
    platform::SetFaultHook({});
    platform::SetRegistryFaults("");
  }

  std::string Host(const std::string& relative, char drive = 'C') const { return machine_.Host(drive, relative); }
  std::string Index(char drive = 'C') const { return ReadHostFile(Host("EMBERIZE/info.shr", drive)); }

  // Stores settings values as the option editors do.
  void SetSetting(const char* name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settings::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
  }
  // A settings value as stored; -1 when it is missing.
  LONG Setting(const char* name) {
    HKEY key;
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
    SetFileAttributesA("C:\\EMBERIZE\\C2.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    testing::MakeHostFolders(Host("EMBERIZE/C3/sub"));
    WriteHostFile(Host("EMBERIZE/C3/x.doc"), "gamma");
    WriteHostFile(Host("EMBERIZE/C3/sub/y.doc"), "delta");
    WriteHostFile(Host("EMBERIZE/info.shr"),
                  "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n"
                  "C:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n"
                  "C:\\Work\r\nC:\\EMBERIZE\\C3\r\n");
  }
  std::vector<std::string> BinItems() const {
    return {"C:\\EMBERIZE\\C1.txt", "C:\\EMBERIZE\\C2.txt", "C:\\EMBERIZE\\C3"};
  }

  TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(ShredRunTest, NothingToShredAsksNothing) {
  ShredItems({}, true, nullptr);
  EXPECT_TRUE(ui_->events().empty());
  EXPECT_EQ(Setting(settings::kShredCount), -1);
}

TEST_F(ShredRunTest, AnsweringNoChangesNothing) {
  FillBin();
  const std::string index = Index();
  ui_->Answer(IDNO);
  ShredItems(BinItems(), true, nullptr);
  auto asked = ui_->Events("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].form, "Please use caution");
  EXPECT_EQ(asked[0].text,
            "Caution: You are about to emberize one or more items.\r\r"
            "Once items are emberized, there is no way to restore them.\r\r"
            "Are you completely sure that you want to permanently delete 3 item(s) ?");
  EXPECT_EQ(asked[0].number, static_cast<int>(MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL));
  EXPECT_EQ(Index(), index);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "alpha");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C3/sub/y.doc")), "delta");
  EXPECT_EQ(Setting(settings::kShredCount), -1);  // the settings are read only after the question
}

TEST_F(ShredRunTest, ShredsEverythingWithProgressAndCompactsTheIndex) {
  FillBin();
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
  EXPECT_EQ(current, (std::vector<int>{0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));  // shown at 0 first
  EXPECT_EQ(ui_->Positions("PBTotal"), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ui_->Events("max", "PBTotal").back().number, 4);
  EXPECT_EQ(ui_->Events("max", "PBCurrent").back().number, 3);
  EXPECT_EQ(ui_->events().back().kind, "hide");
}

TEST_F(ShredRunTest, MissingSettingsAreWrittenBackAndAFailingKeyStopsTheRun) {
  WriteHostFile(Host("f.txt"), "data");
  ui_->Answer(IDYES);
  ShredItems({"C:\\f.txt"}, false, nullptr);
  EXPECT_FALSE(HostExists(Host("f.txt")));
  EXPECT_EQ(Setting(settings::kShredCount), 1);
  EXPECT_EQ(Setting(settings::kShowIndicator), 1);
  EXPECT_EQ(ui_->Captions("LCFile"), std::vector<std::string>{"C:\\f.txt"});  // not from the bin: the path

  TempMachine fresh;
  store::PrepareBinFolders();
  WriteHostFile(fresh.Host('C', "g.txt"), "data");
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
  ASSERT_TRUE(DosDateTimeToFileTime(kShredDosDate, kShredDosTime, &fixed));
  SYSTEMTIME st;
  FileTimeToSystemTime(&fixed, &st);
  EXPECT_EQ(st.wYear, 1990);
  EXPECT_EQ(st.wSecond, 12);
  struct stat seen {};
  bool looked = false;
  const std::string host = Host("f.txt");
  platform::SetFaultHook([&](platform::FaultPoint p) {
    if (p == platform::FaultPoint::kDelete && !looked) looked = stat(host.c_str(), &seen) == 0;
    return false;
  });
  ui_->Answer(IDYES);
  TShredOptions options{2, 1, 0xFF, 0};
  ShredItems({"C:\\f.txt"}, false, &options);
  ASSERT_TRUE(looked);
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
  TShredOptions keep{1, 0, 'z', 0};
  ShredItems(BinItems(), true, &keep);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "zzzzz");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "zzzz");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C3")));
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
}

TEST_F(ShredRunTest, AFileInUseStaysInTheBinWithItsPair) {
  FillBin();
  testing::ChildProcess holder([](testing::ChildProcess& self) {
    HANDLE h = CreateFileA("C:\\EMBERIZE\\C1.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    self.Send(h == INVALID_HANDLE_VALUE ? 'x' : 'o');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'o');
  ui_->Answer(IDYES);
  ShredItems(BinItems(), true, nullptr);
  holder.Send('q');
  holder.Wait();
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "alpha");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C2.txt")));
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\n");
}

TEST_F(ShredRunTest, AFailedDeleteEndsTheFileLoopButNotTheFolders) {
  FillBin();
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kDelete, 1));
  ui_->Answer(IDYES);
  ShredItems(BinItems(), true, nullptr);
  platform::SetFaultHook({});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "");     // overwritten and truncated, its delete failed
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "beta");  // never reached
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C3")));             // folders are still deleted
  EXPECT_NE(ui_->Events("message").back().form.find("Error Deleting"), std::string::npos);  // the shell says why
  EXPECT_EQ(Index(), "C:\\Docs\\a.txt\r\nC:\\EMBERIZE\\C1.txt\r\nC:\\Docs\\b.txt\r\nC:\\EMBERIZE\\C2.txt\r\n");
}

TEST_F(ShredRunTest, FoldersAreDeletedLastFoundFirst) {
  testing::MakeHostFolders(Host("A/B/C"));
  struct Case {
    int failing_delete;
    std::vector<const char*> kept;
  } cases[] = {{1, {"A", "A/B", "A/B/C"}}, {2, {"A", "A/B"}}, {3, {"A"}}};
  for (const Case& c : cases) {
    testing::MakeHostFolders(Host("A/B/C"));
    platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kDelete, c.failing_delete));
    ui_->Answer(IDYES);
    ShredItems({"C:\\A"}, false, nullptr);
    platform::SetFaultHook({});
    for (const char* kept : c.kept) EXPECT_TRUE(HostExists(Host(kept))) << c.failing_delete << " " << kept;
    EXPECT_EQ(HostExists(Host("A/B/C")), c.failing_delete == 1);
  }
}

TEST_F(ShredRunTest, LinksAreDeletedNeverFollowed) {
  testing::MakeHostFolders(Host("Outside"));
  WriteHostFile(Host("Outside/keep.txt"), "precious");
  testing::MakeHostFolders(Host("EMBERIZE/C1"));
  std::filesystem::create_symlink(Host("Outside/keep.txt"), Host("EMBERIZE/C1/file-link"));
  std::filesystem::create_directory_symlink(Host("Outside"), Host("EMBERIZE/C1/folder-link"));
  std::filesystem::create_directory_symlink(Host("Outside"), Host("EMBERIZE/C2"));
  ui_->Answer(IDYES);
  ShredItems({"C:\\EMBERIZE\\C1", "C:\\EMBERIZE\\C2"}, true, nullptr);
  EXPECT_EQ(ReadHostFile(Host("Outside/keep.txt")), "precious");
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C1")));
  EXPECT_FALSE(HostExists(Host("EMBERIZE/C2")));
}

TEST_F(ShredRunTest, ShredAllTakesEveryEntryOfEveryBin) {
  ui_->Answer(IDYES);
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
  EXPECT_EQ(BinEntries(), (std::vector<std::string>{"c:\\EMBERIZE\\stray.bin", "d:\\EMBERIZE\\D1"}));
  EXPECT_TRUE(ShredAllItems(nullptr));
  ASSERT_EQ(ui_->Events("message").size(), 1u);
  EXPECT_NE(ui_->Events("message")[0].text.find(" 2 item(s) ?"), std::string::npos);
  EXPECT_FALSE(HostExists(Host("EMBERIZE/stray.bin")));
  EXPECT_FALSE(HostExists(Host("EMBERIZE/D1", 'D')));
  EXPECT_TRUE(HostExists(Host("EMBERIZE/info.shr", 'D')));
  EXPECT_TRUE(HostExists(Host("EMBERIZE/desktop.ini")));
}

}  // namespace
}  // namespace emberbox::shred
