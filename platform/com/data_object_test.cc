/*
 * Tests data objects through the OleDataTest fixture, whose TearDown checks that each test frees
 * every global block and releases every data object and enumerator it made. The tests cover
 * registering clipboard formats (case-insensitive, one id even for racing threads),
 * ReleaseStgMedium with and without an owner, GetData handing out a separate block per call and
 * refusing formats, media or aspects it does not offer, and the IUnknown and IEnumFORMATETC
 * behaviour of a data object from CreateDataObject. Each test releases what it created, so the
 * fixture's counts come out even.
 */
#include "platform/com/data_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/com/drop_files.h"
#include "platform/com/data_transfer_test.h"
#include "platform/shell/shell_item_id.h"

namespace emberbox::platform {
namespace {

TEST_F(OleDataTest, RegisteredFormatsKeepOneIdPerNameInAnyCase) {
  const UINT map = RegisterClipboardFormatA("Test Format Map");
  EXPECT_GE(map, 0xC000u);
  // The same name in another case must give the same id, and a second name a different one, both
  // at 0xC000 or above.
  EXPECT_EQ(RegisterClipboardFormatA("TEST FORMAT map"), map);
  const UINT other = RegisterClipboardFormatA("Test Format Other");
  EXPECT_GE(other, 0xC000u);
  EXPECT_NE(other, map);
  // An empty or null name registers nothing and gives 0.
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);

  // Threads racing to register one new name all get the same id.
  std::vector<UINT> ids(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Odd and even threads use the two spellings, so the race also tests case folding: all eight
    // ids must equal the first, and that shared id must not be 0.
    threads.emplace_back([&ids, i] { ids[i] = RegisterClipboardFormatA(i % 2 ? "Raced Format" : "RACED FORMAT"); });
  }
  for (auto& t : threads) t.join();
  for (UINT id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_NE(ids[0], 0u);
}

// An IUnknown that only counts its releases, standing in for a medium's owner.
struct ReleaseCounter : IUnknown {
  // Counts Release calls. AddRef and Release always return 1 and never delete, because the object
  // lives on the test's stack.
  int releases = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return ++releases, 1; }
};

TEST_F(OleDataTest, ReleaseStgMediumFreesTheBlockOrLeavesItToItsOwner) {
  // With no owner, ReleaseStgMedium frees the block itself, and the fixture's block count would
  // catch a leak. Releasing it again, or passing null, must be ignored.
  STGMEDIUM medium{TYMED_HGLOBAL, GlobalAlloc(GHND, 4), nullptr};
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  EXPECT_EQ(medium.hGlobal, nullptr);
  ReleaseStgMedium(&medium);
  ReleaseStgMedium(nullptr);

  // With pUnkForRelease set, only the owner is released, once. The block stays valid (GlobalSize
  // still 4), so the test frees it itself.
  ReleaseCounter owner;
  HGLOBAL owned = GlobalAlloc(GHND, 4);
  medium = STGMEDIUM{TYMED_HGLOBAL, owned, &owner};
  ReleaseStgMedium(&medium);
  EXPECT_EQ(owner.releases, 1);
  EXPECT_EQ(GlobalSize(owned), 4u);  // still the owner's
  GlobalFree(owned);
}

TEST_F(OleDataTest, DataObjectHandsOutAFreshCopyOfEachOfferedFormat) {
  const std::vector<std::string> paths = {"C:\\RECYCLED\\DC1.txt", "C:\\RECYCLED\\DC2.doc"};
  const std::vector<std::string> names = {"report.txt", "\xC3\x9C" "bersicht.doc"};
  // Passing names with wide_names true makes the object offer a FileNameMapW block after CF_HDROP.
  IDataObject* data = CreatePathDataObject(paths, DropForm::kWide, &names, true);
  ASSERT_NE(data, nullptr);
  const CLIPFORMAT map_w = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW"));

  FORMATETC drop_format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM first{}, second{};
  ASSERT_EQ(data->GetData(&drop_format, &first), S_OK);
  ASSERT_EQ(data->GetData(&drop_format, &second), S_OK);
  EXPECT_EQ(first.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(first.pUnkForRelease, nullptr);
  // Two GetData calls for one format return two distinct blocks, so freeing the first leaves the
  // second readable.
  EXPECT_NE(first.hGlobal, second.hGlobal);
  ReleaseStgMedium(&first);
  // 0xFFFFFFFF asks DragQueryFileA for the number of names rather than for a name.
  ASSERT_EQ(DragQueryFileA(second.hGlobal, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(Query(second.hGlobal, 1), paths[1]);
  ReleaseStgMedium(&second);

  // A request may name several media. This one includes the TYMED_HGLOBAL bit, so it is answered
  // with global memory.
  FORMATETC map_format{map_w, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM};
  ASSERT_EQ(data->QueryGetData(&map_format), S_OK);
  STGMEDIUM map{};
  ASSERT_EQ(data->GetData(&map_format, &map), S_OK);
  const std::string expected = NameMapBlock(names, true);
  // The block is byte for byte what NameMapBlock builds for the same names, so its size equals the
  // expected string's.
  ASSERT_EQ(GlobalSize(map.hGlobal), expected.size());
  EXPECT_EQ(std::memcmp(GlobalLock(map.hGlobal), expected.data(), expected.size()), 0);
  GlobalUnlock(map.hGlobal);
  ReleaseStgMedium(&map);

  // What is not offered, or not as global memory of the content.
  struct Refusal {
    FORMATETC format;
    HRESULT answer;
  };
  // The ANSI FileNameMap is registered but not offered, because this object was built with wide
  // names, so it is refused like CF_TEXT.
  const CLIPFORMAT map_a = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap"));
  for (const Refusal& r : {Refusal{{map_a, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                           Refusal{{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                           Refusal{{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
                           Refusal{{CF_HDROP, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT}}) {
    FORMATETC format = r.format;
    // The medium starts out non-empty so the checks below show that a refused GetData clears it to
    // TYMED_NULL with a null handle.
    STGMEDIUM medium{TYMED_HGLOBAL, reinterpret_cast<HGLOBAL>(1), nullptr};
    EXPECT_EQ(data->QueryGetData(&format), r.answer) << format.cfFormat;
    EXPECT_EQ(data->GetData(&format, &medium), r.answer) << format.cfFormat;
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(medium.hGlobal, nullptr);
  }
  // A null format or medium is E_INVALIDARG. The remaining methods answer E_NOTIMPL, and DAdvise
  // still zeroes the connection it was handed.
  EXPECT_EQ(data->GetData(nullptr, &first), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&drop_format, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&drop_format, &first), E_NOTIMPL);
  EXPECT_EQ(data->SetData(&drop_format, &first, FALSE), E_NOTIMPL);
  FORMATETC canonical{};
  EXPECT_EQ(data->GetCanonicalFormatEtc(&drop_format, &canonical), E_NOTIMPL);
  DWORD connection = 9;
  EXPECT_EQ(data->DAdvise(&drop_format, 0, nullptr, &connection), E_NOTIMPL);
  EXPECT_EQ(connection, 0u);
  EXPECT_EQ(data->DUnadvise(1), E_NOTIMPL);
  EXPECT_EQ(data->EnumDAdvise(nullptr), E_NOTIMPL);
  // The last reference is gone, and the fixture then confirms no object is left.
  EXPECT_EQ(data->Release(), 0u);
}

// Two blocks go in, and OleObjectCount rises by exactly one. QueryInterface through IUnknown must
// return the same IDataObject pointer.
TEST_F(OleDataTest, DataObjectAnswersItsInterfacesAndEnumeratesItsFormats) {
  IDataObject* data = CreateDataObject({{CF_HDROP, DropFilesBlock({"C:\\a"}, DropForm::kAnsi)}, {CF_TEXT, "hi"}});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(OleObjectCount(), objects_before_ + 1);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IDataObject* again = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, data);
  // none points at itself so the check below shows that a refused QueryInterface nulls its out
  // pointer.
  void* none = &none;
  EXPECT_EQ(data->QueryInterface(IID_IEnumIDList, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  unknown->Release();
  again->Release();

  IEnumFORMATETC* formats = nullptr;
  // Only the get direction can be enumerated.
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC got[3] = {};
  ULONG fetched = 0;
  // Asking for three when two are offered gives S_FALSE with fetched 2, in the order the blocks
  // were given.
  EXPECT_EQ(formats->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[0].tymed, TYMED_HGLOBAL);
  EXPECT_EQ(got[0].dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(got[1].cfFormat, CF_TEXT);
  EXPECT_EQ(formats->Reset(), S_OK);
  EXPECT_EQ(formats->Skip(1), S_OK);
  IEnumFORMATETC* clone = nullptr;
  // The clone starts where Reset and Skip(1) left the original, so its first Next yields CF_TEXT.
  // Skip(5) past the end is S_FALSE, and asking for two with a null fetched pointer is
  // E_INVALIDARG.
  ASSERT_EQ(formats->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);
  EXPECT_EQ(clone->Skip(5), S_FALSE);
  EXPECT_EQ(clone->Next(2, got, nullptr), E_INVALIDARG);
  clone->Release();
  formats->Release();
  EXPECT_EQ(data->Release(), 0u);
}

}  // namespace
}  // namespace emberbox::platform
