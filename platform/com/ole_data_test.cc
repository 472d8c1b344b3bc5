/*
 * Tests the OLE data layer through its public calls only: global blocks, registered formats,
 * DROPFILES lists read back with DragQueryFileA and DropFileNames, UTF-8/UTF-16 conversion,
 * ReleaseStgMedium, and data objects with their format enumerators. The fixture snapshots
 * GlobalBlockCount and OleObjectCount before each test and compares them after, so any block or
 * object a test forgets to free fails it. File lists are built with DropFilesBlock, or as raw
 * bytes, copied into a block by GlobalFromBytes, and freed by the test.
 */
#include "platform/com/ole_data.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/shell/shell_item_id.h"

namespace emberbox::platform {
namespace {

// Every test leaves no global block and no data object behind.
class OleDataTest : public ::testing::Test {
 protected:
  // Taken before the test body so that blocks or objects made by earlier tests do not count.
  void SetUp() override {
    blocks_before_ = GlobalBlockCount();
    objects_before_ = OleObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(GlobalBlockCount(), blocks_before_) << "a global block was not freed";
    EXPECT_EQ(OleObjectCount(), objects_before_) << "a data object or enumerator was not released";
  }

  // Name `index` of a file list as DragQueryFileA hands it out into a buffer of `size` bytes.
  static std::string Query(HDROP drop, UINT index, UINT size = 260) {
    // The buffer has one guard byte at index `size`. DragQueryFileA may write at most `size`
    // bytes, so the guard must still read '#'.
    std::vector<char> buffer(size + 1, '#');
    UINT copied = DragQueryFileA(drop, index, buffer.data(), size);
    // The returned count is the copied length without the NUL, so the NUL must sit at exactly that
    // index.
    EXPECT_EQ(buffer[copied], '\0');
    EXPECT_EQ(buffer[size], '#') << "written past the buffer";
    return std::string(buffer.data(), copied);
  }

  SIZE_T blocks_before_ = 0;
  LONG objects_before_ = 0;
};

TEST_F(OleDataTest, GlobalBlocksAreZeroedCountTheirLocksAndRefuseStaleHandles) {
  HGLOBAL moveable = GlobalAlloc(GHND, 6);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 3);
  ASSERT_NE(moveable, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(moveable), 6u);
  // A fixed block's handle is its own address, so locking it returns the handle.
  EXPECT_EQ(GlobalLock(fixed), fixed);

  auto* bytes = static_cast<unsigned char*>(GlobalLock(moveable));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), moveable);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], 0);
  std::memcpy(bytes, "hello", 6);
  // A second lock returns the same address and leaves two locks outstanding.
  EXPECT_EQ(GlobalLock(moveable), bytes);
  EXPECT_TRUE(GlobalUnlock(moveable));  // one lock left
  // Preset to another error so the check below proves that the unlock which removes the last lock
  // sets NO_ERROR itself.
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(moveable)), "hello");

  // The block is still locked from the line above, and freeing it must still succeed.
  EXPECT_EQ(GlobalFree(moveable), nullptr);  // locked or not
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  for (HGLOBAL stale : {moveable, fixed}) {
    // Cleared first so ERROR_INVALID_HANDLE must come from GlobalSize itself.
    SetLastError(0);
    EXPECT_EQ(GlobalSize(stale), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(stale), nullptr);
    EXPECT_FALSE(GlobalUnlock(stale));
    EXPECT_EQ(GlobalFree(stale), stale);
  }

  // Built with an explicit length so the inner NUL and the byte after it are kept; the block is
  // exactly 3 bytes.
  HGLOBAL copy = GlobalFromBytes(std::string("a\0b", 3));
  ASSERT_EQ(GlobalSize(copy), 3u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "a\0b", 3), 0);
  GlobalFree(copy);
}

TEST_F(OleDataTest, RegisteredFormatsKeepOneIdPerNameInAnyCase) {
  const UINT map = RegisterClipboardFormatA("Test Format Map");
  EXPECT_GE(map, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("TEST FORMAT map"), map);
  const UINT other = RegisterClipboardFormatA("Test Format Other");
  EXPECT_GE(other, 0xC000u);
  EXPECT_NE(other, map);
  // Empty and null names are refused with 0 and are never given an id.
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);

  // Threads racing to register one new name all get the same id.
  std::vector<UINT> ids(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Even indexes register the upper-case spelling and odd ones the mixed-case spelling, so the
    // race also tests matching across case.
    threads.emplace_back([&ids, i] { ids[i] = RegisterClipboardFormatA(i % 2 ? "Raced Format" : "RACED FORMAT"); });
  }
  for (auto& t : threads) t.join();
  for (UINT id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_NE(ids[0], 0u);
}

struct FormCase {
  DropForm form;
  // Becomes the suffix of each test instance's name.
  const char* name;
};

class DropFilesTest : public OleDataTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DropFilesTest, ListsTheNamesInOrderAndCopiesThemCutToTheBuffer) {
  // Covers one plain name, two-byte and four-byte UTF-8 sequences (the four-byte one needs a
  // surrogate pair in the wide form), and a 300-byte name longer than Query's default 260-byte
  // buffer.
  const std::vector<std::string> paths = {"C:\\Docs\\a.txt", "D:\\Caf\xC3\xA9\\na\xC3\xAFve.doc",
                                          "C:\\\xF0\x9F\x94\xA5.txt", std::string(300, 'x')};
  HGLOBAL drop = GlobalFromBytes(DropFilesBlock(paths, GetParam().form));
  ASSERT_NE(drop, nullptr);
  DROPFILES header;
  std::memcpy(&header, GlobalLock(drop), sizeof header);
  GlobalUnlock(drop);
  // 20 is sizeof(DROPFILES): 4 (pFiles) + 8 (POINT) + 4 + 4, so the list starts right after the
  // header.
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_EQ(header.fWide, GetParam().form == DropForm::kWide ? TRUE : FALSE);

  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 4u);
  EXPECT_EQ(DropFileNames(drop), paths);
  for (UINT i = 0; i < paths.size(); ++i) {
    // With a null buffer the length is counted in UTF-8 bytes, so it matches paths[i].size() in
    // the wide form too.
    EXPECT_EQ(DragQueryFileA(drop, i, nullptr, 0), paths[i].size()) << i;
    EXPECT_EQ(Query(drop, i, 400), paths[i]) << i;
  }
  // With 260 bytes, 259 of the 300 are copied and the last byte holds the NUL.
  EXPECT_EQ(Query(drop, 3), std::string(259, 'x'));  // cut to 260 with its NUL
  // A size of 5 keeps 4 bytes, the first four characters of the first path.
  EXPECT_EQ(Query(drop, 0, 5), "C:\\D");
  // Index 4 is one past the last name: 0 is returned and the buffer holds an empty name.
  EXPECT_EQ(Query(drop, 4), "");
  EXPECT_EQ(DragQueryFileA(drop, 4, nullptr, 0), 0u);
  char untouched = '#';
  // With a size of 0 nothing may be written, not even a NUL.
  EXPECT_EQ(DragQueryFileA(drop, 0, &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
  GlobalFree(drop);
}

// Runs the test once per form and names each instance after FormCase::name.
INSTANTIATE_TEST_SUITE_P(Forms, DropFilesTest,
                         ::testing::Values(FormCase{DropForm::kAnsi, "Ansi"}, FormCase{DropForm::kWide, "Wide"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OleDataTest, WideListIsUtf16LittleEndian) {
  const std::string block = DropFilesBlock({"\xC3\xA9", "b"}, DropForm::kWide);
  // Skipping the 20-byte header: each name is one 16-bit unit plus a 16-bit NUL, and one more
  // 16-bit NUL ends the list, 2+2+2+2+2 = 10 bytes, low byte first.
  EXPECT_EQ(block.substr(20), std::string("\xE9\0\0\0b\0\0\0\0\0", 10));
  EXPECT_EQ(NameMapBlock({"a", "\xE2\x82\xAC"}, true), std::string("a\0\0\0\xAC\x20\0\0\0\0", 10));
  // The ANSI map is "a", NUL, "bc", NUL, final NUL: 6 bytes.
  EXPECT_EQ(NameMapBlock({"a", "bc"}, false), std::string("a\0bc\0\0", 6));
}

// A file list in a block of exactly the given bytes: DROPFILES (pFiles, fWide) and then `list`.
std::string RawDrop(DWORD files_at, BOOL wide, std::string_view list) {
  DROPFILES header{files_at, POINT{0, 0}, FALSE, wide};
  // The list is appended exactly as given, with no NUL added, so a case can leave out terminators.
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(list);
}

TEST_F(OleDataTest, MalformedListsAreReadOnlyWithinTheBlock) {
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::string> names;
  };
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
    // Asking for one past the last name gives 0 in every case.
    EXPECT_EQ(DragQueryFileA(drop, static_cast<UINT>(c.names.size()), nullptr, 0), 0u) << c.what;
    GlobalFree(drop);
  }
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  HGLOBAL stale = GlobalFromBytes(DropFilesBlock({"a"}, DropForm::kAnsi));
  GlobalFree(stale);
  // A freed handle is refused as unknown rather than read.
  EXPECT_EQ(DragQueryFileA(stale, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_TRUE(DropFileNames(stale).empty());
}

TEST_F(OleDataTest, Utf8AndUtf16ConvertBothWaysAndReplaceMalformedText) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const std::vector<Case> round_trips = {
      {"plain", u"plain"}, {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x94\xA5", u"\U0001F525"}, {"", u""}};
  for (const Case& c : round_trips) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
  }
  const std::vector<Case> malformed = {
      {"a\xFF" "b", u"a\uFFFDb"},           // not a lead byte
      {"\xC3", u"\uFFFD"},                  // cut short at the end
      {"\xC3(", u"\uFFFD("},                // no continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong slash
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : malformed) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  // A high surrogate followed by a non-surrogate becomes the three-byte UTF-8 encoding of U+FFFD,
  // and the following character is kept.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
}

// An IUnknown that only counts its releases, standing in for a medium's owner.
struct ReleaseCounter : IUnknown {
  int releases = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return ++releases, 1; }
};

TEST_F(OleDataTest, ReleaseStgMediumFreesTheBlockOrLeavesItToItsOwner) {
  STGMEDIUM medium{TYMED_HGLOBAL, GlobalAlloc(GHND, 4), nullptr};
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  EXPECT_EQ(medium.hGlobal, nullptr);
  // The medium is now TYMED_NULL, so this call and the one with null do nothing.
  ReleaseStgMedium(&medium);
  ReleaseStgMedium(nullptr);

  ReleaseCounter owner;
  HGLOBAL owned = GlobalAlloc(GHND, 4);
  // With an owner, ReleaseStgMedium releases only the owner and leaves the block, which the test
  // frees itself.
  medium = STGMEDIUM{TYMED_HGLOBAL, owned, &owner};
  ReleaseStgMedium(&medium);
  EXPECT_EQ(owner.releases, 1);
  EXPECT_EQ(GlobalSize(owned), 4u);  // still the owner's
  GlobalFree(owned);
}

TEST_F(OleDataTest, DataObjectHandsOutAFreshCopyOfEachOfferedFormat) {
  const std::vector<std::string> paths = {"C:\\RECYCLED\\DC1.txt", "C:\\RECYCLED\\DC2.doc"};
  const std::vector<std::string> names = {"report.txt", "\xC3\x9C" "bersicht.doc"};
  IDataObject* data = CreatePathDataObject(paths, DropForm::kWide, &names, true);
  ASSERT_NE(data, nullptr);
  // The same name gives the same id, so this matches the format the object registered.
  const CLIPFORMAT map_w = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW"));

  FORMATETC drop_format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM first{}, second{};
  ASSERT_EQ(data->GetData(&drop_format, &first), S_OK);
  ASSERT_EQ(data->GetData(&drop_format, &second), S_OK);
  EXPECT_EQ(first.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(first.pUnkForRelease, nullptr);
  // Each GetData copies the block, so freeing the first must leave the second readable.
  EXPECT_NE(first.hGlobal, second.hGlobal);
  ReleaseStgMedium(&first);
  ASSERT_EQ(DragQueryFileA(second.hGlobal, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(Query(second.hGlobal, 1), paths[1]);
  ReleaseStgMedium(&second);

  // tymed is a bit mask; asking for HGLOBAL or ISTREAM is accepted because the HGLOBAL bit is set.
  FORMATETC map_format{map_w, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM};
  ASSERT_EQ(data->QueryGetData(&map_format), S_OK);
  STGMEDIUM map{};
  ASSERT_EQ(data->GetData(&map_format, &map), S_OK);
  const std::string expected = NameMapBlock(names, true);
  ASSERT_EQ(GlobalSize(map.hGlobal), expected.size());
  EXPECT_EQ(std::memcmp(GlobalLock(map.hGlobal), expected.data(), expected.size()), 0);
  GlobalUnlock(map.hGlobal);
  ReleaseStgMedium(&map);

  // What is not offered, or not as global memory of the content.
  struct Refusal {
    FORMATETC format;
    HRESULT answer;
  };
  const CLIPFORMAT map_a = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"));
  // FileNameMap is not offered because wide_names was true.
  for (const Refusal& r : {Refusal{{map_a, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                           Refusal{{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                           Refusal{{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
                           Refusal{{CF_HDROP, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT}}) {
    FORMATETC format = r.format;
    // Pre-filled with a dummy handle to prove a refused GetData empties the medium. Freeing it is
    // never tried, since it is expected to be null afterwards.
    STGMEDIUM medium{TYMED_HGLOBAL, reinterpret_cast<HGLOBAL>(1), nullptr};
    EXPECT_EQ(data->QueryGetData(&format), r.answer) << format.cfFormat;
    EXPECT_EQ(data->GetData(&format, &medium), r.answer) << format.cfFormat;
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(medium.hGlobal, nullptr);
  }
  // `first` was emptied by ReleaseStgMedium above, so nothing leaks if it were written.
  EXPECT_EQ(data->GetData(nullptr, &first), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&drop_format, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&drop_format, &first), E_NOTIMPL);
  EXPECT_EQ(data->SetData(&drop_format, &first, FALSE), E_NOTIMPL);
  FORMATETC canonical{};
  EXPECT_EQ(data->GetCanonicalFormatEtc(&drop_format, &canonical), E_NOTIMPL);
  // Preset so the check below proves DAdvise clears the connection.
  DWORD connection = 9;
  EXPECT_EQ(data->DAdvise(&drop_format, 0, nullptr, &connection), E_NOTIMPL);
  EXPECT_EQ(connection, 0u);
  EXPECT_EQ(data->DUnadvise(1), E_NOTIMPL);
  EXPECT_EQ(data->EnumDAdvise(nullptr), E_NOTIMPL);
  // Only the creator's reference remains, so this release destroys the object, and TearDown sees
  // the count restored.
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(OleDataTest, DataObjectAnswersItsInterfacesAndEnumeratesItsFormats) {
  IDataObject* data = CreateDataObject({{CF_HDROP, DropFilesBlock({"C:\\a"}, DropForm::kAnsi)}, {CF_TEXT, "hi"}});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(OleObjectCount(), objects_before_ + 1);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IDataObject* again = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, data);
  // Points at itself so the check below proves a failed QueryInterface writes null.
  void* none = &none;
  EXPECT_EQ(data->QueryInterface(IID_IEnumIDList, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Drops the two references the QueryInterface calls added, leaving only the creator's.
  unknown->Release();
  again->Release();

  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC got[3] = {};
  ULONG fetched = 0;
  // Three asked, two offered: S_FALSE with fetched 2, in the order given to CreateDataObject.
  EXPECT_EQ(formats->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[0].tymed, TYMED_HGLOBAL);
  EXPECT_EQ(got[0].dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(got[1].cfFormat, CF_TEXT);
  EXPECT_EQ(formats->Reset(), S_OK);
  EXPECT_EQ(formats->Skip(1), S_OK);
  IEnumFORMATETC* clone = nullptr;
  // The clone starts where the original stands, after one Skip, so its first Next yields CF_TEXT.
  ASSERT_EQ(formats->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);
  EXPECT_EQ(clone->Skip(5), S_FALSE);
  // Asking for more than one element with a null `fetched` is refused.
  EXPECT_EQ(clone->Next(2, got, nullptr), E_INVALIDARG);
  clone->Release();
  // Enumerators are counted in OleObjectCount too, so both must be released before TearDown.
  formats->Release();
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(OleDataTest, ThisPlatformIsOfTheNtKind) { EXPECT_EQ(PlatformKind(), 3); }

}  // namespace
}  // namespace emberbox::platform
