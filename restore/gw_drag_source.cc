/*
 * Runs a drag out of a window through COM objects that answer for an application object. StartDrag
 * makes a fresh drop source and data object, both holding the object's shared binding, and hands
 * them to DoDragDrop. Each COM call reads the binding's app pointer afresh and answers "no data"
 * once the application object's destructor has cleared it. Enumerators made by the data object, or
 * cloned from another enumerator, share the same binding and keep their own position in FIndex.
 */
#include "restore/gw_drag_source.h"

#include <new>

namespace emberbox::restore {

namespace {

// Takes the first reference of a new object for the caller.
template <typename T>
T* Referenced(T* object) {
  // A new object counts 0 references, so this AddRef makes the caller the owner of the only
  // reference, and a later Release brings it back to 0.
  object->AddRef();
  return object;
}

}  // namespace

void InitializeDragFramework() { OleInitialize(nullptr); }

void FinalizeDragFramework() { OleUninitialize(); }

// --- TGWDragAppInterface

TGWDragAppInterface::TGWDragAppInterface() : binding_(std::make_shared<TGWDragBinding>(TGWDragBinding{this})) {}

// The COM objects keep only the shared binding. Clearing it here means a drop target that keeps
// the data object or an enumerator past this point gets DV_E_FORMATETC or S_FALSE from it.
TGWDragAppInterface::~TGWDragAppInterface() { binding_->app = nullptr; }

HRESULT TGWDragAppInterface::StartDrag(DWORD ok_effects, DWORD* effect) {
  TGWDropSource* source = nullptr;
  TGWDragDataObject* data = nullptr;
  try {
    source = Referenced(new TGWDropSource(binding_));
    data = Referenced(new TGWDragDataObject(binding_));
  } catch (const std::bad_alloc&) {
    // Only the source can exist here: if the data object's allocation throws, `data` is still
    // null, so the source alone is released.
    if (source) source->Release();
    return E_OUTOFMEMORY;
  }
  // Lets callers pass a null `effect` while DoDragDrop still gets somewhere to write the effect.
  DWORD ignored = DROPEFFECT_NONE;
  const HRESULT result = ::DoDragDrop(data, source, ok_effects, effect ? effect : &ignored);
  data->Release();
  source->Release();
  return result;
}

HRESULT TGWDragAppInterface::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  // Esc wins over any button state. With Esc not pressed, the left button held gives S_OK; right
  // button only gives DRAGDROP_S_DROP.
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  return (key_state & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
}

HRESULT TGWDragAppInterface::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

HRESULT TGWDragAppInterface::QueryGetData(const FORMATETC&) { return DV_E_FORMATETC; }

HRESULT TGWDragAppInterface::GetData(const FORMATETC&, STGMEDIUM&) { return DV_E_FORMATETC; }

int TGWDragAppInterface::GetFormatCount() { return 0; }

void TGWDragAppInterface::GetFormat(int, FORMATETC&) {}

// --- TGWDropSource

HRESULT TGWDropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  TGWDragAppInterface* app = FBinding->app;
  return app ? platform::ComCall([&] { return app->QueryContinueDrag(escape_pressed, key_state); }) : S_OK;
}

HRESULT TGWDropSource::GiveFeedback(DWORD effect) {
  TGWDragAppInterface* app = FBinding->app;
  return app ? platform::ComCall([&] { return app->GiveFeedback(effect); }) : DRAGDROP_S_USEDEFAULTCURSORS;
}

// --- TGWDragDataObject

HRESULT TGWDragDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  // The medium is emptied before the application fills it, so a failing GetData leaves no stale
  // handle for the caller to release.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
  TGWDragAppInterface* app = FBinding->app;
  return app ? platform::ComCall([&] { return app->GetData(*format, *medium); }) : DV_E_FORMATETC;
}

HRESULT TGWDragDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }

HRESULT TGWDragDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  TGWDragAppInterface* app = FBinding->app;
  return app ? platform::ComCall([&] { return app->QueryGetData(*format); }) : DV_E_FORMATETC;
}

HRESULT TGWDragDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out) {
  // Even though the call fails, ptd is cleared so a caller reading format_out finds no device
  // pointer.
  if (format_out) format_out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TGWDragDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return DV_E_FORMATETC; }

HRESULT TGWDragDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) {
  // The out pointer is nulled first, so every failure after this leaves it null.
  if (!enumerator) return E_INVALIDARG;
  *enumerator = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  return platform::ComCall([&]() -> HRESULT {
    *enumerator = Referenced(new TGWDragEnumFormatEtc(FBinding));
    return S_OK;
  });
}

HRESULT TGWDragDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TGWDragDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TGWDragDataObject::EnumDAdvise(IEnumSTATDATA** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// --- TGWDragEnumFormatEtc

HRESULT TGWDragEnumFormatEtc::Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) {
  TGWDragAppInterface* app = FBinding->app;
  ULONG copied = 0;
  if (app && rgelt) {
    const HRESULT walked = platform::ComCall([&] {
      // The format count is read on every step. Example: with 3 formats, FIndex 2 and celt 5, only
      // format 2 is copied and FIndex ends at 3.
      while (copied < celt && FIndex < app->GetFormatCount()) {
        app->GetFormat(FIndex, rgelt[copied]);
        ++copied;
        ++FIndex;
      }
      return S_OK;
    });
    if (FAILED(walked)) return walked;
  }
  if (fetched) *fetched = copied;
  // S_OK needs a bound object and exactly `celt` copied. With no object bound, even celt 0 gives
  // S_FALSE.
  return app && copied == celt ? S_OK : S_FALSE;
}

HRESULT TGWDragEnumFormatEtc::Skip(ULONG celt) {
  TGWDragAppInterface* app = FBinding->app;
  const LONG count = app ? app->GetFormatCount() : 0;
  // Widening to long long keeps FIndex + celt from overflowing. Example with 3 formats: Skip(3)
  // from 0 gives S_OK at 3. Skip(4) clamps FIndex to 3 and gives S_FALSE.
  if (static_cast<long long>(FIndex) + celt <= count) {
    FIndex += static_cast<LONG>(celt);
    return S_OK;
  }
  FIndex = count;
  return S_FALSE;
}

HRESULT TGWDragEnumFormatEtc::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT TGWDragEnumFormatEtc::Clone(IEnumFORMATETC** enumerator) {
  if (!enumerator) return E_INVALIDARG;
  *enumerator = nullptr;
  return platform::ComCall([&]() -> HRESULT {
    *enumerator = Referenced(new TGWDragEnumFormatEtc(FBinding, FIndex));
    return S_OK;
  });
}

}  // namespace emberbox::restore
