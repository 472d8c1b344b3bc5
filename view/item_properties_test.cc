/*
 * Checks the General page texts and the folder walk on a temporary machine. Its C: drive holds a
 * binned folder D1 (a.txt of 1000 bytes and a hidden sub with files of 2000 and 48 bytes), a
 * binned file D2.txt of 1536 bytes and an empty folder D3. SetUp builds these afresh for each
 * fixture test. Each row's stored path points at one of them, and its original path at the
 * location the page should show.
 */
#include "view/item_properties.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files/file_attributes.h"
#include "testing/temp_machine.h"

namespace emberbox::view {
namespace {

using testing::MakeHostFolders;
using testing::TempMachine;
using testing::WriteHostFile;

// 0 bytes still shows as 1 KB, 1536 truncates to 1, and 5368709120 needs all 64 bits.
TEST(ItemPropertiesTest, SizeAndContentsTexts) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "1 KB (0 bytes)"},
               {1536, "1 KB (1536 bytes)"},
               {2048, "2 KB (2048 bytes)"},
               {5368709120LL, "5242880 KB (5368709120 bytes)"}};  // past what 32 bits hold
  for (const Case& c : cases) EXPECT_EQ(PropertiesSizeText(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(ContentsText(1, 3), "1 folder(s), 3 file(s)");
}

TEST(ItemPropertiesTest, TimesOutsideTheDosRangeAreNotDefined) {
  // A zero FILETIME lies in 1601, long before the MS-DOS range.
  FILETIME before_1980{0, 0};
  EXPECT_EQ(PropertiesTimeText(before_1980), "(not defined)");
}

// A binned folder: one file and a hidden subfolder of two files; a binned file beside it.
class ItemPropertiesOfBinnedItemsTest : public ::testing::Test {
 protected:
  // Fills only the row fields that DescribeSelection reads.
  static BinRow Row(std::string original, std::string stored, std::string type, int icon) {
    BinRow row;
    row.original_path = std::move(original);
    row.stored_path = std::move(stored);
    row.type_name = std::move(type);
    row.icon_index = icon;
    return row;
  }
  void SetUp() override {
    MakeHostFolders(machine_.Host('C', "EMBERIZE/D1/sub"));
    WriteHostFile(machine_.Host('C', "EMBERIZE/D1/a.txt"), std::string(1000, 'a'));
    WriteHostFile(machine_.Host('C', "EMBERIZE/D1/sub/b.txt"), std::string(2000, 'b'));
    WriteHostFile(machine_.Host('C', "EMBERIZE/D1/sub/c.txt"), std::string(48, 'c'));
    // The hidden attribute shows that the walk enters hidden folders as well.
    ASSERT_TRUE(SetFileAttributesA("C:\\EMBERIZE\\D1\\sub", FILE_ATTRIBUTE_HIDDEN));
    WriteHostFile(machine_.Host('C', "EMBERIZE/D2.txt"), std::string(1536, 'x'));
    // D3 stays empty, giving the zero case.
    MakeHostFolders(machine_.Host('C', "EMBERIZE/D3"));

    folder_ = Row("C:\\Docs\\Photos", "C:\\EMBERIZE\\D1", "File Folder", 3);
    file_ = Row("C:\\Docs\\report.txt", "C:\\EMBERIZE\\D2.txt", "Text Document", 7);
    empty_ = Row("C:\\Empty", "C:\\EMBERIZE\\D3", "File Folder", 3);
  }
  TempMachine machine_;
  BinRow folder_, file_, empty_;
};

TEST_F(ItemPropertiesOfBinnedItemsTest, FolderWalkCountsEveryDepthHiddenFoldersToo) {
  // One folder (sub) and three files of 1000 + 2000 + 48 = 3048 bytes.
  FolderContents inside = CountFolderContents("C:\\EMBERIZE\\D1");
  EXPECT_EQ(inside.folders, 1);
  EXPECT_EQ(inside.files, 3);
  EXPECT_EQ(inside.size, 3048);
  // The start path with a trailing backslash gives the same walk.
  FolderContents nothing = CountFolderContents("C:\\EMBERIZE\\D3\\");
  EXPECT_EQ(nothing.folders + nothing.files + nothing.size, 0);
  // A folder that does not exist counts nothing.
  FolderContents missing = CountFolderContents("C:\\EMBERIZE\\gone");
  EXPECT_EQ(missing.folders + missing.files + missing.size, 0);
}

// A link is an entry of its own, never entered, even where it leads to a folder: one to the folder
// itself would make the walk repeat it at every depth, and with a second one, to its parent, each
// depth twice as often.
TEST_F(ItemPropertiesOfBinnedItemsTest, LinksToTheFolderAndItsParentAreCountedNotFollowed) {
  ASSERT_EQ(symlink(machine_.Host('C', "EMBERIZE/D1").c_str(), machine_.Host('C', "EMBERIZE/D1/self").c_str()), 0);
  FolderContents inside = CountFolderContents("C:\\EMBERIZE\\D1");
  ASSERT_EQ(inside.folders, 1);  // before a second link can make the walk endless
  // The link is a fourth file of 0 bytes, so the files rise from 3 to 4 and the size stays 3048.
  EXPECT_EQ(inside.files, 4);
  EXPECT_EQ(inside.size, 3048);

  // A relative target two levels up from sub, at the folder holding D1.
  ASSERT_EQ(symlink("../..", machine_.Host('C', "EMBERIZE/D1/sub/up").c_str()), 0);
  GeneralPage folder = DescribeSelection({&folder_});
  // Neither link adds bytes, so 3048 bytes truncate to 2 KB; the files are the three real ones
  // plus the two links.
  EXPECT_EQ(folder.size, "2 KB (3048 bytes)");
  EXPECT_EQ(folder.contains, "1 folder(s), 5 file(s)");
}

TEST_F(ItemPropertiesOfBinnedItemsTest, OneFileShowsItsOldNameDatesAndAttributes) {
  // Set before the page is built, so the boxes read them.
  ASSERT_TRUE(SetFileAttributesA("C:\\EMBERIZE\\D2.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  GeneralPage page = DescribeSelection({&file_});
  EXPECT_EQ(page.kind, SelectionKind::kFile);
  EXPECT_EQ(page.caption, "Properties: report.txt");
  EXPECT_EQ(page.file_name, "report.txt");
  // The location keeps its trailing backslash.
  EXPECT_EQ(page.folder, "C:\\Docs\\");
  EXPECT_EQ(page.type, "Text Document");
  EXPECT_EQ(page.size, "1 KB (1536 bytes)");
  EXPECT_FALSE(page.show_contains);
  EXPECT_EQ(page.msdos, "(none available)");
  // Only the conversion is checked, since the write time is whenever SetUp ran.
  EXPECT_NE(page.changed, "(not defined)");
  EXPECT_TRUE(page.read_only);
  EXPECT_TRUE(page.archive);
  EXPECT_FALSE(page.hidden);
  EXPECT_EQ(page.icon_index, 7);
}

TEST_F(ItemPropertiesOfBinnedItemsTest, FolderEmptyFolderAndGroup) {
  GeneralPage folder = DescribeSelection({&folder_});
  EXPECT_EQ(folder.kind, SelectionKind::kFolder);
  EXPECT_EQ(folder.size, "2 KB (3048 bytes)");
  EXPECT_EQ(folder.contains, "1 folder(s), 3 file(s)");

  GeneralPage empty = DescribeSelection({&empty_});
  // An empty folder shows 0 bytes as 1 KB and zero counts.
  EXPECT_EQ(empty.size, "1 KB (0 bytes)");
  EXPECT_EQ(empty.contains, "0 folder(s), 0 file(s)");

  // The selected items themselves are not counted: only what lies inside the folders.
  GeneralPage group = DescribeSelection({&folder_, &file_});
  EXPECT_EQ(group.kind, SelectionKind::kGroup);
  EXPECT_EQ(group.caption, "Properties: (group of objects)");
  // 3048 + 1536 = 4584 bytes, which truncates to 4 KB.
  EXPECT_EQ(group.size, "4 KB (4584 bytes)");
  // The file row adds bytes but no file count; only D1's contents are counted.
  EXPECT_EQ(group.contains, "1 folder(s), 3 file(s)");
  EXPECT_EQ(group.created, "(not applicable)");
  EXPECT_EQ(group.icon_index, -1);

  // No rows give the kOptions page.
  EXPECT_EQ(DescribeSelection({}).kind, SelectionKind::kOptions);
}

TEST_F(ItemPropertiesOfBinnedItemsTest, AVanishedFileShowsNoSizeNoTimesAndAddsNothingToAGroup) {
  BinRow gone = file_;
  // D9.txt is never written.
  gone.stored_path = "C:\\EMBERIZE\\D9.txt";
  GeneralPage page = DescribeSelection({&gone});
  // The size lookup and the find both fail, so there is no size, the times stay "(not defined)"
  // and the boxes stay unchecked.
  EXPECT_EQ(page.size, "(not available)");
  EXPECT_EQ(page.changed, "(not defined)");
  EXPECT_FALSE(page.read_only);
  // The vanished row adds nothing, so only D2.txt's 1536 bytes remain.
  EXPECT_EQ(DescribeSelection({&gone, &file_}).size, "1 KB (1536 bytes)");
}

}  // namespace
}  // namespace emberbox::view
