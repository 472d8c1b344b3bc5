#include "store/name_summary.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/change_stamps.h"
#include "platform/files/file_attributes.h"
#include "store/bin_folders.h"
#include "testing/temp_machine.h"

namespace emberbox::store {
namespace {

using testing::ReadHostFile;
using testing::TempMachine;
using testing::WriteHostFile;

NameSummary Sample() {
  NameSummary summary;
  summary.index = {.read_to = 4096, .odd = true, .open_line = false, .anchor = "C:\\EMBERIZE\\C7.txt\r\n"};
  summary.used["c.txt"] = {{1, 50000}, {50002, 50002}, {kDenseCounters, kDenseCounters + 3}};
  summary.used["d"] = {{3, 4}};
  summary.used["c.my pictures"] = {{kLargestCounter, kLargestCounter}};
  return summary;
}

TEST(NameSummaryTextTest, ReadsBackWhatItWritesAndNothingElse) {
  const platform::ChangeStamps folder{.changed = 1797000000123456789, .written = 1797000000123456000};
  const std::string text = FormatNameSummary(Sample(), folder, 1797000001000000000);
  NameSummary read;
  platform::ChangeStamps stamps;
  std::int64_t begun = 0;
  ASSERT_TRUE(ParseNameSummary(text, &read, &stamps, &begun)) << text;
  EXPECT_EQ(read, Sample());
  EXPECT_EQ(stamps, folder);
  EXPECT_EQ(begun, 1797000001000000000);

  // Every change of a whole summary, and every summary cut short, is refused: the check sum covers it.
  for (size_t cut = 0; cut < text.size(); ++cut) EXPECT_FALSE(ParseNameSummary(text.substr(0, cut), &read, &stamps, &begun)) << cut;
  for (size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] ^= 1;
    EXPECT_FALSE(ParseNameSummary(changed, &read, &stamps, &begun)) << at;
  }

  // Well summed but not what a chooser can hold or what a writer writes.
  struct Case {
    const char* why;
    std::string line;
  } cases[] = {
      {"counter 0", "used 632e747874 0-3"},
      {"beyond nine digits", "used 632e747874 1000000000"},
      {"ranges out of order", "used 632e747874 5 3"},
      {"ranges touching", "used 632e747874 1-3 4"},
      {"a range backwards", "used 632e747874 3-1"},
      {"a leading zero", "used 632e747874 01"},
      {"no counters", "used 632e747874"},
      {"a key not folded", "used 432e747874 1"},
      {"a key of two dots", "used 632e612e62 1"},
      {"a key without a letter", "used 312e747874 1"},
      {"the same key twice", "used 64 1\nused 64 2"},
      {"too many sparse counters", "used 64 16777216-16842753"},
      {"an unknown record", "moved 64 1"},
      {"a blank too many", "used 64  1"},
  };
  const std::string head = "Emberbox stored names 1\nfolder 1 2\nbegun 3\nindex 0 0 0 -\n";
  auto sum = [](const std::string& body) {
    // The check sum a writer would put: taken from a summary written with the same body.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ull;
    char check[32];
    std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(hash));
    return body + check;
  };
  ASSERT_TRUE(ParseNameSummary(sum(head + "used 64 1-2 5\n"), &read, &stamps, &begun));
  for (const Case& c : cases) EXPECT_FALSE(ParseNameSummary(sum(head + c.line + "\n"), &read, &stamps, &begun)) << c.why;
  EXPECT_FALSE(ParseNameSummary(sum("Emberbox stored names 1\nfolder 1 2\nbegun 3\nindex 5 0 0 -\n"), &read, &stamps, &begun))
      << "an index read to 5 bytes without their anchor";
}

class NameSummaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareBinFolders(); }
  platform::ChangeStamps Folder() const {
    platform::ChangeStamps stamps;
    EXPECT_TRUE(platform::GetChangeStamps("C:\\EMBERIZE", &stamps));
    return stamps;
  }
  bool Load(NameSummary* summary) {
    platform::ChangeStamps stamps;
    std::int64_t begun = 0;
    return NameSummaryFile("C:\\EMBERIZE").Load(summary, &stamps, &begun);
  }
  // Begins and saves a summary for the folder as it is, as a send does after its move.
  void Save(const NameSummary& summary) {
    NameSummaryFile file("C:\\EMBERIZE");
    std::int64_t begun = 0;
    ASSERT_TRUE(file.Begin(&begun));
    ASSERT_TRUE(file.Save(summary, Folder(), begun));
  }
  TempMachine machine_;
};

TEST_F(NameSummaryFileTest, TrustedOnlyForTheFolderItWasWrittenFor) {
  NameSummary read;
  EXPECT_FALSE(Load(&read));  // none yet
  EXPECT_FALSE(testing::HostExists(machine_.Host('C', "EMBERIZE/names.shr")));  // and none made by looking

  // A folder changed just before the summary was begun may change again within the same tick of the
  // file system's clock: the summary is not trusted until the folder's stamps are older than it.
  WriteHostFile(machine_.Host('C', "EMBERIZE/C1.txt"), "x");
  Save(Sample());
  const platform::ChangeStamps folder = Folder();
  NameSummary ignored;
  platform::ChangeStamps stamps;
  std::int64_t begun = 0;
  ASSERT_TRUE(ParseNameSummary(ReadHostFile(machine_.Host('C', "EMBERIZE/names.shr")), &ignored, &stamps, &begun));
  EXPECT_EQ(Load(&read), folder.changed < begun && folder.written < begun);
  usleep(20000);
  Save(Sample());
  ASSERT_TRUE(Load(&read));
  EXPECT_EQ(read, Sample());

  // The summary is hidden and one of the folder's own files, left out of what the bin holds.
  EXPECT_TRUE(IsBinFolderFile("NAMES.SHR"));
  EXPECT_EQ(BinEntries(), std::vector<std::string>{"c:\\EMBERIZE\\C1.txt"});

  // A summary begun again and not saved (a writer killed in between) is not trusted.
  std::int64_t again = 0;
  ASSERT_TRUE(NameSummaryFile("C:\\EMBERIZE").Begin(&again));
  EXPECT_FALSE(Load(&read));
  Save(Sample());
  ASSERT_TRUE(Load(&read));

  // Any change of the folder's names, and of its attributes, ends the trust.
  unlink(machine_.Host('C', "EMBERIZE/C1.txt").c_str());
  EXPECT_FALSE(Load(&read));
  usleep(20000);
  Save(Sample());
  ASSERT_TRUE(Load(&read));
  PrepareBinFolders();  // sets nothing new: the summary stays trusted
  EXPECT_TRUE(Load(&read));
  SetFileAttributesA("C:\\EMBERIZE", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Load(&read));
}

}  // namespace
}  // namespace emberbox::store
