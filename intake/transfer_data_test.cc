/*
 * Exercises ReadTransferData on data objects built by the platform helpers, one behaviour per
 * test: drop order, whole long paths, mapped names, quote and folder rules, the walk's bound,
 * short mappings, missing lists and appending. The fixture counts global blocks, OLE objects and
 * task-allocator blocks after registering the formats and checks the counts again at teardown, so
 * a medium or data object left unreleased fails the test where it happened. Read hands each data
 * object over and expects its last reference to go with the read.
 */
#include "intake/transfer_data.h"

#include <gtest/gtest.h>

#include "platform/com/drop_files.h"
#include "platform/com/task_allocator.h"

namespace emberbox::intake {
namespace {

using platform::CreateDataObject;
using platform::CreatePathDataObject;
using platform::DropFilesBlock;
using platform::DropForm;
using platform::NameMapBlock;

class TransferDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering first makes FileNameMapWFormat nonzero when a test builds its mapping, and keeps
    // the registration out of the counts taken next.
    RegisterTransferFormats();
    blocks_before_ = platform::GlobalBlockCount();
    objects_before_ = platform::OleObjectCount();
    task_blocks_before_ = platform::TaskAllocatorBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(platform::GlobalBlockCount(), blocks_before_) << "a medium was not released";
    EXPECT_EQ(platform::OleObjectCount(), objects_before_) << "a data object was not released";
    EXPECT_EQ(platform::TaskAllocatorBlocks(), task_blocks_before_);
  }

  // Reads `data` (and releases it) into paths_, names_ and mapped_, which start out dirty so that a
  // reading that leaves the flag alone shows.
  void Read(IDataObject* data) {
    ASSERT_NE(data, nullptr);
    paths_.clear();
    names_.clear();
    mapped_ = true;
    ReadTransferData(data, &paths_, &names_, &mapped_);
    // A count of 0 shows the read kept no reference of its own to the data object.
    EXPECT_EQ(data->Release(), 0u);
  }

  // A drop of `paths` whose wide name mapping is the raw block `map`.
  static IDataObject* WithRawMap(const std::vector<std::string>& paths, const std::string& map) {
    // Only the mapping is raw; the file list is well formed, so these cases reach the mapping walk
    // with exactly the bytes written.
    return CreateDataObject({{CF_HDROP, DropFilesBlock(paths, DropForm::kWide)}, {FileNameMapWFormat(), map}});
  }

  // UTF-16LE of ASCII text.
  static std::string Wide(std::string_view ascii) {
    std::string out;
    // An ASCII character followed by a zero byte is its UTF-16LE code unit: "ab" becomes the four
    // bytes a, 0, b, 0.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  }

  std::vector<std::string> paths_, names_;
  bool mapped_ = false;
  SIZE_T blocks_before_ = 0, task_blocks_before_ = 0;
  LONG objects_before_ = 0;
};

TEST_F(TransferDataTest, FormatsAreRegisteredOnceByName) {
  const CLIPFORMAT ids[] = {FileNameFormat(), FileNameMapWFormat(), FileNameMapFormat()};
  // Registered clipboard formats take ids from 0xC000 up.
  for (CLIPFORMAT id : ids) EXPECT_GE(id, 0xC000);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[0], ids[2]);
  // Format names match without regard to case, so the lower-case name gives back the same id.
  EXPECT_EQ(RegisterClipboardFormatA("filenamemapw"), ids[1]);
  RegisterTransferFormats();
  EXPECT_EQ(FileNameMapFormat(), ids[2]);
}

TEST_F(TransferDataTest, FilesFromExplorerComeInDropOrderWithoutNames) {
  // b before a shows the paths are not sorted; the third holds é in UTF-8 and must come back the
  // same from both list forms.
  const std::vector<std::string> paths = {"C:\\Docs\\b.txt", "C:\\Docs\\a.txt", "D:\\Caf\xC3\xA9\\z.doc"};
  for (DropForm form : {DropForm::kAnsi, DropForm::kWide}) {
    Read(CreatePathDataObject(paths, form));
    EXPECT_EQ(paths_, paths);
    EXPECT_TRUE(names_.empty());
    EXPECT_FALSE(mapped_);
  }
}

TEST_F(TransferDataTest, PathsLongerThanTheNameFieldComeWhole) {
  // Cut to 259 bytes this path would name C:\xxx...x, another file.
  const std::string longer = "C:\\" + std::string(256, 'x') + "\\victim.txt";
  Read(CreatePathDataObject({longer, "C:\\short.txt"}, DropForm::kWide));
  EXPECT_EQ(paths_, (std::vector<std::string>{longer, "C:\\short.txt"}));
}

TEST_F(TransferDataTest, ItemsFromARecycleBinCarryTheirWideMappedNames) {
  const std::vector<std::string> paths = {"C:\\RECYCLED\\DC1.txt", "C:\\RECYCLED\\DC2.doc"};
  const std::vector<std::string> names = {"report.txt", "\xC3\x9C" "bersicht.doc"};
  Read(CreatePathDataObject(paths, DropForm::kWide, &names, true));
  EXPECT_EQ(paths_, paths);
  EXPECT_EQ(names_, names);
  EXPECT_TRUE(mapped_);

  // This platform reads the wide mapping only; an ANSI one is not looked at.
  Read(CreatePathDataObject(paths, DropForm::kAnsi, &names, false));
  EXPECT_EQ(paths_, paths);
  EXPECT_TRUE(names_.empty());
  EXPECT_FALSE(mapped_);
}

TEST_F(TransferDataTest, NamesLoseOneClosingQuoteAndNothingThatLeavesTheirFolder) {
  struct Case {
    const char* mapped;
    const char* read;
  };
  // Traced: "two\"\"" loses one quote and keeps the other; a lone quote becomes empty; "..\""
  // becomes ".." once its quote goes and is then refused; "...txt" is kept, since only "." and
  // ".." are refused; "D:evil.txt" is refused for its colon.
  const std::vector<Case> cases = {
      {"report.txt\"", "report.txt"},
      {"say \"hi\".txt", "say \"hi\".txt"},
      {"two\"\"", "two\""},
      {"\"", ""},
      {"..\\..\\Windows\\win.ini", ""},
      {"sub/evil.txt", ""},
      {"D:evil.txt", ""},
      {"..", ""},
      {"..\"", ""},
      {"...txt", "...txt"},
  };
  std::vector<std::string> paths, mapped, expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back("C:\\RECYCLED\\DC" + std::to_string(i));
    mapped.push_back(cases[i].mapped);
    expected.push_back(cases[i].read);
  }
  Read(CreatePathDataObject(paths, DropForm::kWide, &mapped, true));
  EXPECT_EQ(names_, expected);
  EXPECT_TRUE(mapped_);
}

// With two paths the bound is 2 x 260 = 520 characters, so the walk looks at character indexes 0
// to 519 at most.
TEST_F(TransferDataTest, MappingIsWalkedNoFurtherThan260CharactersAPath) {
  const std::vector<std::string> two = {"C:\\RECYCLED\\DC1", "C:\\RECYCLED\\DC2"};
  struct Case {
    const char* what;
    std::string map;
    std::vector<std::string> names;
  };
  // In the first case "a" ends at 1 and the 518 b's fill 2 to 519, so their NUL at 520 is never
  // reached; in the second, 517 b's end at 519 and are taken. A 5-byte block holds 2 whole
  // characters, so its stray byte is never read.
  const std::vector<Case> cases = {
      // The name that ends at character 520 is beyond the bound of two paths.
      {"second NUL missing, a name across the bound",
       Wide("a") + std::string(2, '\0') + Wide(std::string(518, 'b')) + std::string(2, '\0') + Wide("c") +
           std::string(4, '\0'),
       {"a"}},
      {"a name ending right at the bound", Wide("a") + std::string(2, '\0') + Wide(std::string(517, 'b')) +
                                               std::string(2, '\0') + Wide("c") + std::string(2, '\0'),
       {"a", std::string(517, 'b')}},
      {"the block ends without the second NUL", Wide("a") + std::string(2, '\0') + Wide("b") + std::string(2, '\0'),
       {"a", "b"}},
      {"the block ends inside a name", Wide("a") + std::string(2, '\0') + Wide("bcd"), {"a"}},
      {"the block ends inside a character", Wide("a") + std::string(2, '\0') + "b", {"a"}},
      {"an empty block", "", {}},
      {"more names than paths", Wide("a") + std::string(2, '\0') + Wide("b") + std::string(2, '\0') + Wide("c") +
                                    std::string(4, '\0'),
       {"a", "b"}},
      {"an empty first name ends the walk", std::string(2, '\0') + std::string(2, '\0') + Wide("b"), {""}},
  };
  for (const Case& c : cases) {
    Read(WithRawMap(two, c.map));
    EXPECT_EQ(paths_, two) << c.what;
    EXPECT_EQ(names_, c.names) << c.what;
    // Each raw map is offered and fetched, so the flag is set even when no name is read, as for
    // the empty block.
    EXPECT_TRUE(mapped_) << c.what;
  }
}

TEST_F(TransferDataTest, FewerNamesThanPathsLeaveTheLaterPathsWithout) {
  const std::vector<std::string> paths = {"C:\\RECYCLED\\DC1", "C:\\RECYCLED\\DC2", "C:\\RECYCLED\\DC3"};
  const std::vector<std::string> names = {"one.txt"};
  // One name for three paths: names_ holds one entry and is not padded for DC2 and DC3; the ANSI
  // file list still yields the mapped name.
  Read(CreatePathDataObject(paths, DropForm::kAnsi, &names, true));
  EXPECT_EQ(paths_, paths);
  EXPECT_EQ(names_, names);
  EXPECT_TRUE(mapped_);
}

TEST_F(TransferDataTest, NoFileListGivesNothing) {
  const std::vector<std::string> names = {"report.txt"};
  struct Case {
    const char* what;
    IDataObject* data;
  };
  // Each case stops before a mapping is fetched: without CF_HDROP, or with a list that yields no
  // paths, the flag stays cleared even where a mapping is offered.
  const std::vector<Case> cases = {
      {"no CF_HDROP", CreateDataObject({{CF_TEXT, "C:\\a.txt"}, {FileNameMapWFormat(), NameMapBlock(names, true)}})},
      {"an empty file list", CreatePathDataObject({}, DropForm::kWide, &names, true)},
      {"a file list that is not one", CreateDataObject({{CF_HDROP, "C:\\a.txt"}})},
  };
  for (const Case& c : cases) {
    Read(c.data);
    EXPECT_TRUE(paths_.empty()) << c.what;
    EXPECT_TRUE(names_.empty()) << c.what;
    EXPECT_FALSE(mapped_) << c.what;
  }
  mapped_ = true;
  // A null data object returns at once, but only after the flag has been cleared.
  ReadTransferData(nullptr, &paths_, &names_, &mapped_);
  EXPECT_FALSE(mapped_);
}

TEST_F(TransferDataTest, AppendsToWhatTheListsHold) {
  std::vector<std::string> paths = {"earlier"}, names;
  bool mapped = false;
  IDataObject* data = CreatePathDataObject({"C:\\a.txt"}, DropForm::kAnsi);
  // No mapping is offered, so only the paths are checked: the dropped path lands after the entry
  // already there.
  ReadTransferData(data, &paths, &names, &mapped);
  data->Release();
  EXPECT_EQ(paths, (std::vector<std::string>{"earlier", "C:\\a.txt"}));
}

}  // namespace
}  // namespace emberbox::intake
