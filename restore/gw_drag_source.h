// A small framework for dragging data out of a window: the application supplies a TGWDragAppInterface
// (what to offer, and how the drag goes on), and StartDrag runs a drag with a fresh drop source and data
// object bound to it.
//
//   TGWDragAppInterface   the application's side; its StartDrag runs DoDragDrop. Slots 3 to 6 (the
//                         offered formats and their data) are the subclass's; the base offers nothing.
//   TGWDropSource         IDropSource, answering through the bound application object.
//   TGWDragDataObject     IDataObject, answering through it; only reading (GetData) is supported.
//   TGWDragEnumFormatEtc  IEnumFORMATETC over the application object's formats.
//
// The COM objects hold their application object through a binding that the application object clears
// when it is destroyed: a drop target that keeps a data object (or an enumerator) longer than the window
// that started the drag then gets "no data" answers (DV_E_FORMATETC, S_FALSE) instead of reaching a
// freed object. Everything runs on the thread of the drag.
#pragma once

#include <memory>

#include "platform/com/drag_drop.h"
#include "restore/gw_interfaced_object.h"

namespace emberbox::restore {

class TGWDragAppInterface;

// What the framework's objects hold: the application object, or null once it is gone.
struct TGWDragBinding {
  TGWDragAppInterface* app = nullptr;
};
using TGWDragBindingRef = std::shared_ptr<TGWDragBinding>;

class TGWDragAppInterface {
 public:
  TGWDragAppInterface();
  virtual ~TGWDragAppInterface();
  TGWDragAppInterface(const TGWDragAppInterface&) = delete;
  TGWDragAppInterface& operator=(const TGWDragAppInterface&) = delete;

  // Slot 0: a new drop source and data object bound to this object, DoDragDrop(data object, drop source,
  // `ok_effects`, `effect`), both released again; DoDragDrop's answer (E_OUTOFMEMORY when they cannot
  // be made).
  virtual HRESULT StartDrag(DWORD ok_effects, DWORD* effect);
  // Slot 1: DRAGDROP_S_CANCEL when Esc was pressed; else S_OK while the left button is held
  // (MK_LBUTTON); else DRAGDROP_S_DROP.
  virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state);
  // Slot 2: DRAGDROP_S_USEDEFAULTCURSORS.
  virtual HRESULT GiveFeedback(DWORD effect);
  // Slots 3 to 6, the data: the base offers no format (DV_E_FORMATETC, 0 formats).
  virtual HRESULT QueryGetData(const FORMATETC& format);
  virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium);
  virtual int GetFormatCount();
  virtual void GetFormat(int index, FORMATETC& format);

  const TGWDragBindingRef& Binding() const { return binding_; }

 private:
  TGWDragBindingRef binding_;
};

class TGWDropSource : public platform::Implements<TGWInterfacedObject, IDropSource> {
 public:
  explicit TGWDropSource(TGWDragBindingRef binding) : FBinding(std::move(binding)) {}

  // The bound object's answers; S_OK and DRAGDROP_S_USEDEFAULTCURSORS when none is bound.
  HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  HRESULT GiveFeedback(DWORD effect) override;

 private:
  TGWDragBindingRef FBinding;
};

class TGWDragDataObject : public platform::Implements<TGWInterfacedObject, IDataObject> {
 public:
  explicit TGWDragDataObject(TGWDragBindingRef binding) : FBinding(std::move(binding)) {}

  // Empties the medium (tymed, hGlobal, pUnkForRelease 0), then the bound object's GetData;
  // DV_E_FORMATETC when none is bound.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;  // DV_E_FORMATETC
  // The bound object's QueryGetData; DV_E_FORMATETC when none is bound.
  HRESULT QueryGetData(FORMATETC* format) override;
  // Sets format_out's ptd to null; E_NOTIMPL.
  HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;  // DV_E_FORMATETC
  // DATADIR_GET: a new TGWDragEnumFormatEtc over the bound object, S_OK; else null and E_NOTIMPL.
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
  // No advise sinks: OLE_E_ADVISENOTSUPPORTED (EnumDAdvise with a null enumerator).
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

 private:
  TGWDragBindingRef FBinding;
};

class TGWDragEnumFormatEtc : public platform::Implements<TGWInterfacedObject, IEnumFORMATETC> {
 public:
  explicit TGWDragEnumFormatEtc(TGWDragBindingRef binding, LONG index = 0)
      : FIndex(index), FBinding(std::move(binding)) {}

  // Copies formats from FIndex on while fewer than `celt` are copied and some are left; the number
  // copied into *fetched when given. S_OK when `celt` were copied, else S_FALSE (also when none is bound).
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override;
  // FIndex + celt: S_OK when that is not past the last format, else FIndex = the count and S_FALSE.
  HRESULT Skip(ULONG celt) override;
  HRESULT Reset() override;  // FIndex = 0
  // A new enumerator over the same object at the same FIndex.
  HRESULT Clone(IEnumFORMATETC** enumerator) override;

 private:
  LONG FIndex;
  TGWDragBindingRef FBinding;
};

constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = MakeHresult(0x80040003);

// The framework's part of the module's start and end, on the thread that loads and unloads it: OLE is
// initialised for that thread (OleInitialize, counted with every other caller's) and uninitialised.
void InitializeDragFramework();
void FinalizeDragFramework();

}  // namespace emberbox::restore
