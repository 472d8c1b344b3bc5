// What a shred run says and does about the assurance of its overwriting: the summary with its question,
// read-backs of the last pass, and discards on devices that take them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/fault_injection.h"
#include "platform/base/last_error.h"
#include "platform/ui/message_box.h"
#include "shred/assurance_summary.h"
#include "shred/shred_all.h"
#include "shred/shred_run.h"
#include "store/bin_folders.h"
#include "testing/loop_mount.h"
#include "testing/scripted_ui.h"
#include "testing/temp_machine.h"

namespace emberbox::shred {
namespace {

using testing::HostExists;
using testing::LoopMount;
using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

constexpr TShredOptions kTwoPasses{2, 1, 0x55, 0};
const ShredRunExtras kVerify{VerifyPasses::kLastPass};

class ShredAssuranceRunTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetFaultHook({}); }

  std::string Host(const std::string& relative, char drive = 'C') const { return machine_.Host(drive, relative); }
  // The detail the question carried; empty when it carried none.
  std::string QuestionDetail() const {
    std::string detail;
    for (const auto& event : ui_->Events("detail")) {
      if (event.form == kShredQuestionCaption) detail = event.text;
    }
    return detail;
  }

  TempMachine machine_;
  testing::ScriptedUi ui_;
};

TEST_F(ShredAssuranceRunTest, VerifiedRunReadsEveryFileBackAndShredsAll) {
  WriteHostFile(Host("a.txt"), std::string(300000, 'a'));
  testing::MakeHostFolders(Host("dir/sub"));
  WriteHostFile(Host("dir/x"), "x");
  WriteHostFile(Host("dir/sub/y"), std::string(5000, 'y'));
  WriteHostFile(Host("empty"), "");
  ui_->Answer(IDYES);
  ShredReport report;
  ShredItems({"C:\\a.txt", "C:\\dir", "C:\\empty"}, false, &kTwoPasses, &report, &kVerify);
  EXPECT_TRUE(report.left.empty());
  for (const char* gone : {"a.txt", "dir", "empty"}) EXPECT_FALSE(HostExists(Host(gone))) << gone;
  EXPECT_EQ(report.verified, 4u);
  EXPECT_TRUE(ShredAssuranceOutcomeText(report).starts_with("Read back the last pass of 4 file(s) from the device ("))
      << ShredAssuranceOutcomeText(report);
}

TEST_F(ShredAssuranceRunTest, AMismatchOnReadBackKeepsTheItemAndNamesTheFile) {
  struct Case {
    int read_back;          // which read-back sees a stray byte: 1 a.txt, 2 dir\x, 3 dir\sub\y
    const char* kept;       // the item that stays
    const char* file;       // the file the report names
  } cases[] = {
      {1, "a.txt", "C:\\a.txt"},
      {3, "dir/sub/y", "C:\\dir\\sub\\y"},
  };
  for (const Case& c : cases) {
    WriteHostFile(Host("a.txt"), "alpha");
    testing::MakeHostFolders(Host("dir/sub"));
    WriteHostFile(Host("dir/x"), "x");
    WriteHostFile(Host("dir/sub/y"), "y");
    platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kReadBack, c.read_back));
    ui_->Answer(IDYES);
    ShredReport report;
    ShredItems({"C:\\a.txt", "C:\\dir"}, false, &kTwoPasses, &report, &kVerify);
    platform::SetFaultHook({});
    ASSERT_EQ(report.left.size(), 1u) << c.kept;
    EXPECT_EQ(report.left[0].file, c.file);
    EXPECT_EQ(report.left[0].error, ERROR_CRC);
    EXPECT_TRUE(HostExists(Host(c.kept))) << "a mismatch never deletes";
    // Overwritten all the same: what the device holds is what the run wrote, as far as it could tell.
    EXPECT_EQ(ReadHostFile(Host(c.kept)), std::string(ReadHostFile(Host(c.kept)).size(), '\x55'));
    const bool folder_kept = std::string(c.kept).starts_with("dir");
    EXPECT_EQ(HostExists(Host("dir/x")), folder_kept) << "a folder stays whole";
    EXPECT_EQ(HostExists(Host("a.txt")), !folder_kept);
    std::filesystem::remove_all(Host("dir"));
    std::filesystem::remove_all(Host("a.txt"));
  }
  // Without --verify no read-back happens and nothing is said of one.
  WriteHostFile(Host("a.txt"), "alpha");
  platform::SetFaultHook(platform::FailNth(platform::FaultPoint::kReadBack, 1));
  ui_->Answer(IDYES);
  ShredReport report;
  ShredItems({"C:\\a.txt"}, false, &kTwoPasses, &report);
  EXPECT_FALSE(HostExists(Host("a.txt")));
  EXPECT_EQ(report.verified, 0u);
}

TEST_F(ShredAssuranceRunTest, TheQuestionCarriesTheReasonsOnBtrfsWithReflinks) {
  LoopMount mount("btrfs", "-q", "");
  if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
  machine_.AddDriveAt('D', mount.folder());
  WriteHostFile(mount.folder() + "/a.txt", std::string(200000, 'a'));
  std::filesystem::create_directory(mount.folder() + "/dir");
  ASSERT_EQ(std::system(("sync && cp --reflink=always " + mount.folder() + "/a.txt " + mount.folder() +
                         "/dir/copy && sync").c_str()),
            0);
  WriteHostFile(Host("plain.txt"), "plain");
  const std::vector<std::string> items{"D:\\a.txt", "D:\\dir"};

  ui_->Answer(IDNO);
  ShredReport report;
  ShredItems(items, false, &kTwoPasses, &report, &kVerify);
  const std::string detail = QuestionDetail();
  EXPECT_EQ(report.assurance, detail);
  EXPECT_TRUE(detail.starts_with("Overwriting may leave old data behind for 2 of 2 item(s):\r")) << detail;
  const std::string cow = std::string("Not guaranteed for 2 item(s): ") +
                          platform::ShredRiskText(platform::kShredRiskCopyOnWrite) + ".";
  const std::string shared = std::string("Not guaranteed for 2 item(s): ") +
                             platform::ShredRiskText(platform::kShredRiskSharedExtents) + ".";
  EXPECT_NE(detail.find(cow), std::string::npos) << detail;
  EXPECT_NE(detail.find(shared), std::string::npos) << detail;
  // The question itself is the same as ever, and No leaves everything.
  const auto asked = ui_->Events("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, ShredQuestion(2));
  EXPECT_EQ(ReadHostFile(mount.folder() + "/dir/copy"), std::string(200000, 'a'));

  // Yes: the run still shreds what it can, and the reflinked copy's blocks are another file's.
  ui_->Answer(IDYES);
  ShredItems(items, false, &kTwoPasses, &report, &kVerify);
  EXPECT_TRUE(report.left.empty());
  EXPECT_FALSE(HostExists(mount.folder() + "/a.txt"));
  EXPECT_EQ(report.verified, 2u);
}

TEST_F(ShredAssuranceRunTest, NothingIsSaidWhereOverwritingWorks) {
  // tmpfs has no device and writes in place: the one such file system every machine has.
  char pattern[] = "/dev/shm/emberbox-XXXXXX";
  if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
  const std::string folder = pattern;
  machine_.AddDriveAt('E', folder);
  WriteHostFile(folder + "/a.txt", "alpha");
  ui_->Answer(IDYES);
  ShredReport report;
  ShredItems({"E:\\a.txt"}, false, &kTwoPasses, &report);
  EXPECT_TRUE(ui_->Events("detail").empty()) << QuestionDetail();
  EXPECT_EQ(report.assurance, "");
  EXPECT_TRUE(report.discards.empty());
  EXPECT_EQ(ShredAssuranceOutcomeText(report), "");
  EXPECT_FALSE(HostExists(folder + "/a.txt"));
  std::filesystem::remove_all(folder);
}

TEST_F(ShredAssuranceRunTest, BlocksAreDiscardedOnADeviceThatTakesDiscards) {
  struct Case {
    const char* options;
    bool passed_on;
  } cases[] = {{"discard", true}, {"nodiscard", false}};
  for (const Case& c : cases) {
    LoopMount mount("ext4", "-q", c.options);  // a loop device takes discards
    if (!mount.mounted()) GTEST_SKIP() << mount.skip_reason();
    machine_.AddDriveAt('D', mount.folder());
    WriteHostFile(mount.folder() + "/a.txt", std::string(100000, 'a'));
    WriteHostFile(mount.folder() + "/b.txt", "b");
    ui_->Answer(IDYES);
    ShredReport report;
    ShredItems({"D:\\a.txt", "D:\\b.txt"}, false, &kTwoPasses, &report);
    EXPECT_TRUE(report.left.empty()) << c.options;
    ASSERT_EQ(report.discards.size(), 2u) << c.options;
    EXPECT_EQ(report.discards[0].file, "D:\\a.txt");
    EXPECT_EQ(report.discards[0].error, ERROR_SUCCESS);
    EXPECT_EQ(report.discards[0].passed_on, c.passed_on) << c.options;
    EXPECT_NE(ShredAssuranceOutcomeText(report).find(c.passed_on ? "Discarded the blocks of 2 file(s)"
                                                                  : "at the next trim (fstrim)"),
              std::string::npos)
        << ShredAssuranceOutcomeText(report);
    // Kept files (no delete) keep their blocks: a discard would read as zeros, not as the pass.
    WriteHostFile(mount.folder() + "/kept.txt", "kept");
    constexpr TShredOptions kKeep{1, 0, 0x55, 0};
    ui_->Answer(IDYES);
    ShredItems({"D:\\kept.txt"}, false, &kKeep, &report);
    EXPECT_TRUE(report.discards.empty());
    EXPECT_EQ(ReadHostFile(mount.folder() + "/kept.txt"), "\x55\x55\x55\x55");
  }
}

// What cannot be judged is not guaranteed, and says why; what can is judged by its drive, a link by
// the drive it lies on.
TEST_F(ShredAssuranceRunTest, AnItemThatCannotBeJudgedIsNotGuaranteed) {
  char pattern[] = "/dev/shm/emberbox-XXXXXX";
  if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
  const std::string folder = pattern;
  machine_.AddDriveAt('E', folder);
  WriteHostFile(folder + "/a.txt", "alpha");
  platform::ShredAssessor assessor;
  const ItemAssurance missing = AssessItem("E:\\missing.txt", assessor);
  EXPECT_EQ(missing.risks, platform::kShredRiskNotJudged);
  EXPECT_EQ(missing.error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(AssessItem("E:\\a.txt", assessor).guaranteed());

  const AssuranceSummary summary = AssessItems({"E:\\a.txt", "E:\\missing.txt", "E:\\gone\\b.txt"}, assessor);
  EXPECT_EQ(summary.items, 3u);
  EXPECT_EQ(summary.not_guaranteed, 2u);
  const std::string text = AssuranceSummaryText(summary);
  for (const char* line : {"\rNot guaranteed for 1 item(s): the item could not be examined (The system cannot "
                           "find the file specified).",
                           "\rNot guaranteed for 1 item(s): the item could not be examined (The system cannot "
                           "find the path specified)."}) {
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
  std::filesystem::remove_all(folder);
}

TEST(AssuranceSummaryTextTest, OneLinePerReasonWithItsCount) {
  AssuranceSummary summary;
  EXPECT_EQ(AssuranceSummaryText(summary), "");
  summary.items = 5;
  summary.not_guaranteed = 3;
  summary.reasons = {{platform::kShredRiskSolidState, 3, ""}, {platform::kShredRiskSharedExtents, 1, ""}};
  EXPECT_EQ(AssuranceSummaryText(summary),
            std::string("Overwriting may leave old data behind for 3 of 5 item(s):\r") +
                "Not guaranteed for 3 item(s): " + platform::ShredRiskText(platform::kShredRiskSolidState) +
                ".\rNot guaranteed for 1 item(s): " + platform::ShredRiskText(platform::kShredRiskSharedExtents) +
                ".");
  // An unknown file system is named, and so is what kept an item from being examined.
  EXPECT_EQ(AssuranceReasonText({platform::kShredRiskUnknownFileSystem, 2, "ecryptfs"}),
            std::string("unknown file system ecryptfs: ") + platform::ShredRiskText(platform::kShredRiskUnknownFileSystem));
  EXPECT_EQ(AssuranceReasonText({platform::kShredRiskNotJudged, 1, "Access is denied."}),
            std::string(platform::ShredRiskText(platform::kShredRiskNotJudged)) + " (Access is denied)");
}

}  // namespace
}  // namespace emberbox::shred
