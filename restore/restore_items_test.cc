/*
 * Tests restoring on a scratch machine whose C: drive is a host folder, with dialogs answered by a
 * script instead of a person. Each fixture test prepares the bin folders, bins items through Bin,
 * which writes the stored file and appends its two index lines, and then checks outcomes, files on
 * disk, the index and the recorded dialogs. A test that injects a fault clears it itself, and
 * TearDown clears it again so no later test inherits it.
 */
#include "restore/restore_items.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/base/fault_injection.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_handle.h"
#include "platform/ui/message_box.h"
#include "restore/bin_icon.h"
#include "store/bin_folders.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::restore {
namespace {

using testing::HostExists;
using testing::ReadHostFile;
using testing::WriteHostFile;

TEST(IsFromRecycleBinTest, TheFirstFolderBelowTheRoot) {
  struct Case {
    const char* path;
    bool recycled;
  } cases[] = {{"C:\\RECYCLED\\a.txt", true},     {"C:\\Recycled Stuff\\a.txt", true},
               {"D:\\recycled\\x\\y\\a.txt", true}, {"C:\\Docs\\RECYCLED\\a.txt", false},
               {"C:\\RECYCLE\\a.txt", false},       {"C:\\RECYCLED", false},
               {" C:\\RECYCLED\\r.txt", true},      {"\tC:\\Recycled\\r.txt ", true}};  // trimmed as the move is
  for (const Case& c : cases) EXPECT_EQ(IsFromRecycleBin(c.path), c.recycled) << c.path;
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::PrepareBinFolders();
  }
  void TearDown() override {
    // Clears any fault hook, so a test that fails before its own reset leaves no injected failure
    // behind.
    platform::SetFaultHook({});
  }
  std::string Host(const std::string& relative) const { return machine_.Host('C', relative); }
  // Bins a file (or, without content, records an item already in the bin folder) as a send would.
  RestoreItem Bin(const std::string& original, const std::string& stored, const char* content = nullptr) {
    // Without content nothing is written, for an item whose stored file or folder the test has
    // already made.
    if (content) WriteHostFile(Host("EMBERIZE/" + stored), content);
    std::string index = ReadHostFile(Host("EMBERIZE/info.shr"));
    // Appends the original path and the stored path, each on its own CRLF line, after whatever the
    // index already holds.
    WriteHostFile(Host("EMBERIZE/info.shr"), index + original + "\r\nC:\\EMBERIZE\\" + stored + "\r\n");
    return {original, "C:\\EMBERIZE\\" + stored};
  }

  testing::TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(RestoreTest, NothingSelectedDoesNothing) {
  WriteHostFile(Host("EMBERIZE/info.shr"), "C:\\gone\r\nC:\\EMBERIZE\\C9\r\n");
  // An empty list returns before the Recycle Bin check and before compaction, so the unrestored
  // entry stays in the index.
  EXPECT_TRUE(RestoreItems({}).empty());
  EXPECT_TRUE(ui_->events().empty());
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "C:\\gone\r\nC:\\EMBERIZE\\C9\r\n");  // not compacted
}

TEST_F(RestoreTest, BackToFreePathsThenTheIndexForgetsThem) {
  // Nothing exists under C:\New, so the plan is a plain move.
  RestoreItem file = Bin("C:\\New\\Deep\\a.txt", "C1.txt", "a");  // its folders are gone: the move makes them
  testing::MakeHostFolders(Host("EMBERIZE/C2/sub"));
  WriteHostFile(Host("EMBERIZE/C2/sub/x"), "x");
  RestoreItem folder = Bin("C:\\Work", "C2");
  EXPECT_EQ(RestoreItems({file, folder}), (std::vector<RestoreOutcome>{RestoreOutcome::kRestored, RestoreOutcome::kRestored}));
  EXPECT_TRUE(ui_->Events("message").empty());
  EXPECT_TRUE(ui_->Events("modal").empty());
  EXPECT_EQ(ReadHostFile(Host("New/Deep/a.txt")), "a");
  EXPECT_EQ(ReadHostFile(Host("Work/sub/x")), "x");
  // Compaction after the restore drops both restored entries, leaving the index empty.
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");
  EXPECT_TRUE(IsBinEmpty());
}

TEST_F(RestoreTest, OneWarningForRecycledItemsAndNoKeepsOnlyThem) {
  RestoreItem recycled = Bin("C:\\RECYCLED\\r.txt", "C1.txt", "r");
  RestoreItem docs = Bin("C:\\Docs\\d.txt", "C2.txt", "d");
  RestoreItem stuff = Bin("C:\\Recycled Stuff\\s.txt", "C3.txt", "s");
  // One No answers the single warning asked for the whole list; the Docs item is not from the
  // Recycle Bin, so it moves regardless.
  ui_->Answer(IDNO);
  EXPECT_EQ(RestoreItems({recycled, docs, stuff}),
            (std::vector<RestoreOutcome>{RestoreOutcome::kKeptRecycled, RestoreOutcome::kRestored,
                                         RestoreOutcome::kKeptRecycled}));
  auto warnings = ui_->Events("message");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].form, "Caution!");
  EXPECT_EQ(warnings[0].text, "Warning:  Items moved to the Recycle Bin may become unavailable. Do you want to proceed?");
  EXPECT_EQ(warnings[0].number, static_cast<int>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_SYSTEMMODAL));
  EXPECT_EQ(ReadHostFile(Host("Docs/d.txt")), "d");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "r");
  // Asked again with Yes, the same item goes back into C:\RECYCLED.
  ui_->Answer(IDYES);
  RestoreItems({recycled});
  EXPECT_EQ(ReadHostFile(Host("RECYCLED/r.txt")), "r");
}

TEST_F(RestoreTest, AFileInTheWayIsReplacedOnlyOnYes) {
  testing::MakeHostFolders(Host("Docs"));
  WriteHostFile(Host("Docs/a.txt"), "newer");
  // Read-only, so the replace must clear that attribute first and set it back when the move fails.
  SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY);
  RestoreItem item = Bin("C:\\Docs\\a.txt", "C1.txt", "binned");
  ui_->AnswerForm([](platform::ui::Form& f) { f["BNo"].Click(); });
  EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kKeptDeclined});
  EXPECT_EQ(ReadHostFile(Host("Docs/a.txt")), "newer");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "binned");
  auto asked = ui_->Events("modal");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Confirm File Replace");
  EXPECT_EQ(ui_->Captions("LThis").back(), "This folder already contains a file called C:\\Docs\\a.txt");
  // The file in the way holds "newer", 5 bytes; the binned one holds "binned", 6 bytes.
  EXPECT_EQ(ui_->Captions("LBytes1").back(), "5 bytes");
  EXPECT_EQ(ui_->Captions("LBytes2").back(), "6 bytes");

  // Yes, but the move fails: the file that was in the way is still there, as it was.
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kRename, 1));
  ui_->AnswerForm([](platform::ui::Form& f) { f["BYes"].Click(); });
  EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kFailed});
  platform::SetFaultHook({});
  EXPECT_EQ(ReadHostFile(Host("Docs/a.txt")), "newer");
  EXPECT_TRUE(GetFileAttributesA("C:\\Docs\\a.txt") & FILE_ATTRIBUTE_READONLY);

  ui_->AnswerForm([](platform::ui::Form& f) { f["BYes"].Click(); });
  EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kRestored});
  EXPECT_EQ(ReadHostFile(Host("Docs/a.txt")), "binned");
  // The one-step replace leaves only a.txt in Docs, with no aside copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("Docs")), {}), 1);  // nothing left aside
}

TEST_F(RestoreTest, AFileKeptOpenWithoutDeleteSharingIsNotReplaced) {
  testing::MakeHostFolders(Host("Docs"));
  WriteHostFile(Host("Docs/a.txt"), "in use");
  SetFileAttributesA("C:\\Docs\\a.txt", FILE_ATTRIBUTE_READONLY);
  RestoreItem item = Bin("C:\\Docs\\a.txt", "C1.txt", "binned");
  // Opened without delete sharing: holding it for deleting fails, the fallback's move aside fails
  // as well, and the read-only attribute is restored.
  HANDLE in_use = CreateFileA("C:\\Docs\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
  ui_->AnswerForm([](platform::ui::Form& f) { f["BYes"].Click(); });
  EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kFailed});
  CloseHandle(in_use);
  EXPECT_EQ(ReadHostFile(Host("Docs/a.txt")), "in use");
  EXPECT_TRUE(GetFileAttributesA("C:\\Docs\\a.txt") & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "binned");
  // No item came from the Recycle Bin, so the one message is the shell's report of the failed
  // move.
  EXPECT_EQ(ui_->Events("message").size(), 1u);  // the shell says why
}

TEST_F(RestoreTest, AFolderInTheWayKeepsTheItem) {
  // A folder named a.txt stands where the file would go, so nothing is asked and the item stays.
  testing::MakeHostFolders(Host("Docs/a.txt"));
  RestoreItem item = Bin("C:\\Docs\\a.txt", "C1.txt", "binned");
  EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kKeptFolder});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "binned");
}

TEST_F(RestoreTest, IntoAnotherFolderUnderTheOldName) {
  RestoreItem item = Bin("C:\\Docs\\report.doc", "C1.doc", "r");
  testing::MakeHostFolders(Host("Elsewhere"));
  EXPECT_EQ(RestoreItemsTo({item}, "C:\\Elsewhere"), std::vector<RestoreOutcome>{RestoreOutcome::kRestored});
  EXPECT_EQ(ReadHostFile(Host("Elsewhere/report.doc")), "r");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), "");
  // An old name that is no file name would lead elsewhere than the chosen folder: the item stays.
  for (const char* original : {"C:\\x\\..", "C:\\x\\a/../../b.txt", "C:\\x\\", "C:\\x\\con"}) {
    RestoreItem odd = Bin(original, "C2.txt", "odd");
    EXPECT_EQ(RestoreItemsTo({odd}, "C:\\Elsewhere"), std::vector<RestoreOutcome>{RestoreOutcome::kKeptBadName})
        << original;
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "odd") << original;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("Elsewhere")), {}), 1);
}

// An index written by other hands may give an item a way back into a bin folder, where it would take
// the place of the index file or of another item: it stays where it is, even when replacing is allowed.
TEST_F(RestoreTest, NoItemIsRestoredIntoABinFolder) {
  // After D is added the bin folders are prepared again; the end checks that D's index is still
  // empty.
  machine_.AddDrive('D');
  store::PrepareBinFolders();
  testing::MakeHostFolders(Host("Docs"));
  // Docs\link points back into C:\EMBERIZE, so a path through it reaches the bin folder without
  // naming it.
  std::filesystem::create_directory_symlink("../EMBERIZE", Host("Docs/link"));
  WriteHostFile(Host("EMBERIZE/C2.txt"), "other item");
  const std::string index_before = ReadHostFile(Host("EMBERIZE/info.shr"));
  // The index file itself, another letter case, a .. step, the symlink, another drive's bin
  // folder, and the bin folder itself.
  const char* ways_back[] = {"C:\\EMBERIZE\\info.shr", "c:\\emberize\\C2.txt", "C:\\Docs\\..\\EMBERIZE\\new.txt",
                             "C:\\Docs\\link\\C2.txt", "D:\\EMBERIZE\\info.shr", "C:\\EMBERIZE"};
  for (const char* way_back : ways_back) {
    // Built directly rather than through Bin, so this item adds nothing to the index.
    RestoreItem item = {way_back, "C:\\EMBERIZE\\C1.txt"};
    WriteHostFile(Host("EMBERIZE/C1.txt"), "binned");
    ui_->AnswerForm([](platform::ui::Form& f) { f["BYes"].Click(); });
    EXPECT_EQ(RestoreItems({item}), std::vector<RestoreOutcome>{RestoreOutcome::kKeptInBin}) << way_back;
    EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C1.txt")), "binned") << way_back;
  }
  // Each item is judged kKeptInBin before any replace question, so no form opens even though Yes
  // is scripted.
  EXPECT_TRUE(ui_->Events("modal").empty());  // nothing was even asked
  EXPECT_EQ(RestoreItemsTo({{"C:\\Docs\\C2.txt", "C:\\EMBERIZE\\C1.txt"}}, "C:\\Docs\\link"),
            std::vector<RestoreOutcome>{RestoreOutcome::kKeptInBin});
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/C2.txt")), "other item");
  EXPECT_EQ(ReadHostFile(Host("EMBERIZE/info.shr")), index_before);
  EXPECT_EQ(ReadHostFile(machine_.Host('D', "EMBERIZE/info.shr")), "");
}

// The plan a dry run shows is what the restore then does: the same rules judge each item.
TEST_F(RestoreTest, ThePlanIsWhatTheRestoreDoes) {
  // One case for each plan: a free path, a file, a folder, a symlink to a folder, a bin folder
  // path, a repeat of the free path, and a Recycle Bin path with a leading space.
  testing::MakeHostFolders(Host("Docs/folder"));
  WriteHostFile(Host("Docs/file.txt"), "in the way");
  std::filesystem::create_directory_symlink("folder", Host("Docs/link"));
  const std::vector<RestoreItem> items = {
      Bin("C:\\Docs\\free.txt", "C1.txt", "1"),   Bin("C:\\Docs\\file.txt", "C2.txt", "2"),
      Bin("C:\\Docs\\folder", "C3.txt", "3"),     Bin("C:\\Docs\\link", "C4.txt", "4"),
      Bin("C:\\EMBERIZE\\x.txt", "C5.txt", "5"),  Bin("C:\\Docs\\free.txt", "C6.txt", "6"),  // after C1
      Bin(" C:\\RECYCLED\\r.txt", "C7.txt", "7"),
  };
  const std::vector<RestoreStep> steps = PlanRestore(items, "");
  // The second free.txt finds its target taken by the first, and the link is asked about as a file
  // rather than kept as a folder.
  const std::vector<RestorePlan> plans = {RestorePlan::kMove,       RestorePlan::kAskReplace, RestorePlan::kKeptFolder,
                                          RestorePlan::kAskReplace, RestorePlan::kKeptInBin,  RestorePlan::kAskReplace,
                                          RestorePlan::kMove};
  ASSERT_EQ(steps.size(), plans.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].plan, plans[i]) << i;
    EXPECT_EQ(steps[i].recycled, i == 6) << i;
  }
  // The leading space is trimmed from the target.
  EXPECT_EQ(steps[6].target, "C:\\RECYCLED\\r.txt");
  ui_->Answer(IDNO);  // the Recycle Bin warning
  // Every replace question is answered No, including the one for the second free.txt, which the
  // first has just filled.
  ui_->AnswerForm([](platform::ui::Form& f) { f["BNo"].Click(); });
  EXPECT_EQ(RestoreItems(items),
            (std::vector<RestoreOutcome>{RestoreOutcome::kRestored, RestoreOutcome::kKeptDeclined,
                                         RestoreOutcome::kKeptFolder, RestoreOutcome::kKeptDeclined,
                                         RestoreOutcome::kKeptInBin, RestoreOutcome::kKeptDeclined,
                                         RestoreOutcome::kKeptRecycled}));
  EXPECT_EQ(ui_->Events("message").size(), 1u);
  // The link was neither replaced nor followed into its folder.
  EXPECT_TRUE(std::filesystem::is_symlink(Host("Docs/link")));
  // Into a folder: no Recycle Bin warning, the old names there.
  const std::vector<RestoreStep> into = PlanRestore({items[6], items[1]}, "C:\\Docs");
  EXPECT_FALSE(into[0].recycled);
  EXPECT_EQ(into[0].target, "C:\\Docs\\r.txt");
  EXPECT_EQ(into[1].plan, RestorePlan::kAskReplace);
}

}  // namespace
}  // namespace emberbox::restore
