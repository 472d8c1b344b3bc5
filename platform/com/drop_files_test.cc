/*
 * Tests the dropped-file list from both ends: blocks built by DropFilesBlock and NameMapBlock are
 * put into global memory with GlobalFromBytes, then read back with DragQueryFileA and
 * DropFileNames. The list test runs once for each DropForm, so ANSI and UTF-16 lists must give the
 * same UTF-8 names. The byte test pins down the wide layout. The malformed cases check that
 * reading stays inside the block and that a name without its NUL is dropped.
 */
#include "platform/com/drop_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/data_transfer_test.h"

namespace emberbox::platform {
namespace {

struct FormCase {
  DropForm form;
  const char* name;
};

class DropFilesTest : public OleDataTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DropFilesTest, ListsTheNamesInOrderAndCopiesThemCutToTheBuffer) {
  // The names are plain, accented, a four-byte UTF-8 character, and a 300-byte name, so both forms
  // carry non-ASCII text and one name is longer than the buffer Query uses by default.
  const std::vector<std::string> paths = {"C:\\Docs\\a.txt", "D:\\Caf\xC3\xA9\\na\xC3\xAFve.doc",
                                          "C:\\\xF0\x9F\x94\xA5.txt", std::string(300, 'x')};
  HGLOBAL drop = GlobalFromBytes(DropFilesBlock(paths, GetParam().form));
  ASSERT_NE(drop, nullptr);
  DROPFILES header;
  std::memcpy(&header, GlobalLock(drop), sizeof header);
  GlobalUnlock(drop);
  // 20 is sizeof(DROPFILES): DropFilesBlock puts the list right after the header.
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_EQ(header.fWide, GetParam().form == DropForm::kWide ? TRUE : FALSE);

  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 4u);
  EXPECT_EQ(DropFileNames(drop), paths);
  for (UINT i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(DragQueryFileA(drop, i, nullptr, 0), paths[i].size()) << i;
    EXPECT_EQ(Query(drop, i, 400), paths[i]) << i;
  }
  EXPECT_EQ(Query(drop, 3), std::string(259, 'x'));  // cut to 260 with its NUL
  // A size of 5 leaves room for 4 bytes and the NUL.
  EXPECT_EQ(Query(drop, 0, 5), "C:\\D");
  // Index 4 is one past the last name, so the buffer is left holding an empty name.
  EXPECT_EQ(Query(drop, 4), "");
  EXPECT_EQ(DragQueryFileA(drop, 4, nullptr, 0), 0u);
  char untouched = '#';
  // With a size of 0, DragQueryFileA writes nothing, not even the leading NUL it writes otherwise.
  EXPECT_EQ(DragQueryFileA(drop, 0, &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
  GlobalFree(drop);
}

INSTANTIATE_TEST_SUITE_P(Forms, DropFilesTest,
                         ::testing::Values(FormCase{DropForm::kAnsi, "Ansi"}, FormCase{DropForm::kWide, "Wide"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OleDataTest, WideListIsUtf16LittleEndian) {
  const std::string block = DropFilesBlock({"\xC3\xA9", "b"}, DropForm::kWide);
  // After the 20-byte header: U+00E9 as E9 00, its NUL 00 00, 'b' as 62 00, its NUL 00 00, and the
  // closing 00 00.
  EXPECT_EQ(block.substr(20), std::string("\xE9\0\0\0b\0\0\0\0\0", 10));
  // U+20AC goes out low byte first, as AC 20.
  EXPECT_EQ(NameMapBlock({"a", "\xE2\x82\xAC"}, true), std::string("a\0\0\0\xAC\x20\0\0\0\0", 10));
  EXPECT_EQ(NameMapBlock({"a", "bc"}, false), std::string("a\0bc\0\0", 6));
}

// A file list in a block of exactly the given bytes: DROPFILES (pFiles, fWide) and then `list`.
std::string RawDrop(DWORD files_at, BOOL wide, std::string_view list) {
  // pt and fNC are zero; only pFiles and fWide steer the reader.
  DROPFILES header{files_at, POINT{0, 0}, FALSE, wide};
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(list);
}

TEST_F(OleDataTest, MalformedListsAreReadOnlyWithinTheBlock) {
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::string> names;
  };
  // Traces: "b.txt" reaches the block's end before any NUL, so it is dropped. Offset 40 lies past
  // the 27-byte block, and offset 4 falls inside the 20-byte header. 7 wide bytes give 3 units
  // ('a', NUL, 'b') and the odd 'c' is ignored. Offset 24 skips over "gap\0".
  const std::vector<Case> cases = {
      {"the last name without its NUL", RawDrop(20, FALSE, std::string("a.txt\0b.txt", 11)), {"a.txt"}},
      {"no final NUL after the last name", RawDrop(20, FALSE, std::string("a.txt\0b.txt\0", 12)), {"a.txt", "b.txt"}},
      {"list offset past the block", RawDrop(40, FALSE, std::string("a.txt\0\0", 7)), {}},
      {"list offset into the header", RawDrop(4, FALSE, std::string("a.txt\0\0", 7)), {}},
      {"list offset at the block's end", RawDrop(20, FALSE, ""), {}},
      {"header cut short", std::string("\x14\0\0\0\0\0", 6), {}},
      {"wide name without its NUL, odd last byte", RawDrop(20, TRUE, std::string("a\0\0\0b\0c", 7)), {"a"}},
      {"list offset past a gap", RawDrop(24, FALSE, std::string("gap\0x\0\0", 7)), {"x"}},
  };
  for (const Case& c : cases) {
    HGLOBAL drop = GlobalFromBytes(c.block);
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), c.names.size()) << c.what;
    for (UINT i = 0; i < c.names.size(); ++i) EXPECT_EQ(Query(drop, i), c.names[i]) << c.what;
    EXPECT_EQ(DropFileNames(drop), c.names) << c.what;
    // Asking for the index just past the last name gives 0 in every case.
    EXPECT_EQ(DragQueryFileA(drop, static_cast<UINT>(c.names.size()), nullptr, 0), 0u) << c.what;
    GlobalFree(drop);
  }
  // A null handle and a freed one are both unknown to the global-memory table, so both read as a
  // block with no files.
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  HGLOBAL stale = GlobalFromBytes(DropFilesBlock({"a"}, DropForm::kAnsi));
  GlobalFree(stale);
  EXPECT_EQ(DragQueryFileA(stale, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_TRUE(DropFileNames(stale).empty());
}

}  // namespace
}  // namespace emberbox::platform
