/*
 * Checks the drag framework through CountingApp, an application object offering a given number of
 * formats. The fixture compares the module's COM object count before and after each test, so every
 * test must release each object it creates. The tests cover reference counting, the drop source's
 * answers, the data object's calls including those it refuses, and the enumerator's position
 * through Next, Skip, Reset and Clone. They also check the "no data" answers once the application
 * object is deleted, and StartDrag with no drag backend set.
 */
#include "restore/gw_drag_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emberbox::restore {
namespace {

// An application object offering `count` formats with ids 100, 101, ...
class CountingApp : public TGWDragAppInterface {
 public:
  explicit CountingApp(int count) : count_(count) {}
  int GetFormatCount() override { return count_; }
  void GetFormat(int index, FORMATETC& format) override {
    // The format at index i has id 100 + i: with 3 formats the ids are 100, 101 and 102.
    format = FORMATETC{static_cast<CLIPFORMAT>(100 + index), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  }
  // Only format 100 has data, although GetFormatCount may offer more.
  HRESULT QueryGetData(const FORMATETC& format) override { return format.cfFormat == 100 ? S_OK : DV_E_FORMATETC; }
  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override {
    // Records the medium's tymed as GetData receives it, before any check, so a test can see what
    // the data object passed in.
    seen_tymed = medium.tymed;
    if (format.cfFormat != 100) return DV_E_FORMATETC;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GPTR, 4);
    return S_OK;
  }
  DWORD seen_tymed = 99;

 private:
  int count_;
};

class GWDragSourceTest : public ::testing::Test {
 protected:
  // Taken before the test creates anything, so TearDown can tell whether an object was left
  // unreleased.
  void SetUp() override { objects_before_ = platform::ComModuleObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(platform::ComModuleObjectCount(), objects_before_) << "an object of the drag was not released";
  }
  LONG objects_before_ = 0;
};

// Only the first `count` entries are read, usually the `fetched` a Next call returned, so stale
// entries left in `formats` are ignored.
std::vector<CLIPFORMAT> Formats(const std::vector<FORMATETC>& formats, ULONG count) {
  std::vector<CLIPFORMAT> ids;
  for (ULONG i = 0; i < count; ++i) ids.push_back(formats[i].cfFormat);
  return ids;
}

TEST_F(GWDragSourceTest, ReferencesCountUpAndTheLastReleaseDestroys) {
  CountingApp app(0);
  auto* source = new TGWDropSource(app.Binding());
  // A newly made object holds no reference until QueryInterface or AddRef gives it one.
  EXPECT_EQ(source->RefCount(), 0);
  IDropSource* asked = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&asked)), S_OK);
  EXPECT_EQ(asked->AddRef(), 2u);
  IDataObject* wrong = nullptr;
  // Asking for an interface the object lacks fails and leaves the out pointer null.
  EXPECT_EQ(asked->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(asked->Release(), 1u);
  // The object stays counted in the module while one reference remains. The last Release destroys
  // it, which TearDown checks.
  EXPECT_EQ(platform::ComModuleObjectCount(), objects_before_ + 1);
  EXPECT_EQ(asked->Release(), 0u);
}

TEST_F(GWDragSourceTest, TheDropSourceAsksTheApplication) {
  CountingApp app(0);
  auto* source = new TGWDropSource(app.Binding());
  source->AddRef();
  struct Case {
    BOOL escape;
    DWORD keys;
    HRESULT answer;
  } cases[] = {{TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL}, {TRUE, 0, DRAGDROP_S_CANCEL},
               {FALSE, MK_LBUTTON | MK_SHIFT, S_OK}, {FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
               {FALSE, 0, DRAGDROP_S_DROP}};
  // Esc cancels whatever buttons are held. Shift with the left button still continues, and the
  // right button alone drops.
  for (const Case& c : cases) EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.keys;
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
  source->Release();
}

TEST_F(GWDragSourceTest, TheDataObjectAnswersThroughTheApplication) {
  CountingApp app(2);
  auto* data = new TGWDragDataObject(app.Binding());
  data->AddRef();
  FORMATETC offered{100, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC other{7, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&offered), S_OK);
  EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
  // The medium starts filled, with TYMED_ISTREAM and a handle of 1, so the test can see GetData
  // empty it.
  STGMEDIUM medium{TYMED_ISTREAM, reinterpret_cast<HGLOBAL>(1), nullptr};
  EXPECT_EQ(data->GetData(&other, &medium), DV_E_FORMATETC);
  EXPECT_EQ(app.seen_tymed, TYMED_NULL) << "the medium is emptied before the application fills it";
  EXPECT_EQ(medium.hGlobal, nullptr);
  ASSERT_EQ(data->GetData(&offered, &medium), S_OK);
  // The 4 bytes are the ones the application allocated. ReleaseStgMedium frees them because tymed
  // is TYMED_HGLOBAL.
  EXPECT_EQ(GlobalSize(medium.hGlobal), 4u);
  ReleaseStgMedium(&medium);

  EXPECT_EQ(data->GetDataHere(&offered, &medium), DV_E_FORMATETC);
  EXPECT_EQ(data->SetData(&offered, &medium, TRUE), DV_E_FORMATETC);
  FORMATETC canonical{};
  // ptd is pointed at something non-null so that clearing it shows.
  canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&canonical);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&offered, &canonical), E_NOTIMPL);
  EXPECT_EQ(canonical.ptd, nullptr);
  DWORD connection = 0;
  EXPECT_EQ(data->DAdvise(&offered, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
  // The out pointers are preset non-null so each failing call can be seen to null them.
  IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(&canonical);
  EXPECT_EQ(data->EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(advises, nullptr);
  IEnumFORMATETC* setters = reinterpret_cast<IEnumFORMATETC*>(&canonical);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &setters), E_NOTIMPL);
  EXPECT_EQ(setters, nullptr);
  data->Release();
}

TEST_F(GWDragSourceTest, TheEnumeratorWalksTheFormats) {
  CountingApp app(3);
  auto* data = new TGWDragDataObject(app.Binding());
  data->AddRef();
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  std::vector<FORMATETC> got(5);
  ULONG fetched = 0;
  // From 3 formats, asking for 2 gives ids 100 and 101 and leaves the position at 2.
  EXPECT_EQ(formats->Next(2, got.data(), &fetched), S_OK);
  EXPECT_EQ(Formats(got, fetched), (std::vector<CLIPFORMAT>{100, 101}));
  IEnumFORMATETC* clone = nullptr;
  ASSERT_EQ(formats->Clone(&clone), S_OK);
  // Only id 102 is left, so asking for 5 copies 1 and answers S_FALSE.
  EXPECT_EQ(formats->Next(5, got.data(), &fetched), S_FALSE);
  EXPECT_EQ(Formats(got, fetched), (std::vector<CLIPFORMAT>{102}));
  EXPECT_EQ(clone->Next(1, got.data(), nullptr), S_OK) << "the clone goes on from where it was made";
  EXPECT_EQ(got[0].cfFormat, 102);

  EXPECT_EQ(formats->Reset(), S_OK);
  // Skip(3) lands exactly at the end and succeeds, so the Next that follows copies nothing.
  EXPECT_EQ(formats->Skip(3), S_OK);
  EXPECT_EQ(formats->Next(1, got.data(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  formats->Reset();
  // Skip(4) goes past the 3 formats, so the position is clamped to the end and the answer is
  // S_FALSE.
  EXPECT_EQ(formats->Skip(4), S_FALSE);
  formats->Reset();
  formats->Skip(1);
  EXPECT_EQ(formats->Next(5, got.data(), &fetched), S_FALSE);
  EXPECT_EQ(Formats(got, fetched), (std::vector<CLIPFORMAT>{101, 102}));
  clone->Release();
  formats->Release();
  data->Release();
}

TEST_F(GWDragSourceTest, ObjectsThatOutliveTheirApplicationAnswerNoData) {
  auto* app = new CountingApp(2);
  auto* data = new TGWDragDataObject(app->Binding());
  data->AddRef();
  auto* source = new TGWDropSource(app->Binding());
  source->AddRef();
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // Deleting the application clears the binding that the data object, source and enumerator still
  // share.
  delete app;
  FORMATETC offered{100, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  EXPECT_EQ(data->QueryGetData(&offered), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&offered, &medium), DV_E_FORMATETC);
  FORMATETC got{};
  EXPECT_EQ(formats->Next(1, &got, nullptr), S_FALSE);
  // With no application bound, the source answers S_OK (go on) even with no button held.
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), S_OK);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
  formats->Release();
  source->Release();
  data->Release();
}

TEST_F(GWDragSourceTest, WithoutADragBackendADragEndsAtOnceAsCancelled) {
  const platform::DragBackend before = platform::SetDragBackend({});
  CountingApp app(1);
  DWORD effect = DROPEFFECT_MOVE;
  // With the drag backend set to empty, the drag ends at once as cancelled, with effect
  // DROPEFFECT_NONE. TearDown then checks that StartDrag released both of its objects.
  EXPECT_EQ(app.StartDrag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  platform::SetDragBackend(before);
}

}  // namespace
}  // namespace emberbox::restore
