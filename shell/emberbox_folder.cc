/*
 * Answers the shell's folder calls for the bin. Initialize prepares the bin folders. EnumObjects,
 * CreateViewObject and GetUIObjectOf each make a new enumerator, view, drop target or context menu
 * and pass it through HandOut, so the caller holds its only reference. The view comes from a maker
 * installed through SetShellViewMaker and kept in a file-level pointer. The remaining calls return
 * E_NOTIMPL, and those with an out item pointer set it to null.
 */
#include "shell/emberbox_folder.h"

#include "platform/com/guid.h"
#include "platform/shell/shell_view.h"
#include "shell/drop_shred.h"
#include "shell/emberbox_menu.h"
#include "store/bin_folders.h"
#include "store/class_ids.h"
#include "store/enum_shred.h"

namespace emberbox::shell {

namespace {

using platform::ComCall;

template <typename T>
HRESULT Nothing(T** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Hands a new object (no reference yet) to the caller as `riid`: asked through its IUnknown, whose
// temporary reference is released again, so the caller holds the only one. An object that lacks the
// interface is destroyed with that release.
HRESULT HandOut(IUnknown* made, REFIID riid, void** object) {
  made->AddRef();
  const HRESULT hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

// Null until SetShellViewMaker runs; until then CreateViewObject answers E_NOINTERFACE for a view.
ShellViewMaker shell_view_maker = nullptr;

}  // namespace

void SetShellViewMaker(ShellViewMaker maker) { shell_view_maker = maker; }

HRESULT TEmberboxFolder::GetClassID(CLSID* class_id) {
  if (!class_id) return E_POINTER;
  *class_id = platform::GuidFromString(kEmberboxFolderClsid).value_or(GUID_NULL);
  return S_OK;
}

HRESULT TEmberboxFolder::Initialize(LPCITEMIDLIST) {
  return ComCall([]() -> HRESULT {
    store::PrepareBinFolders();
    return S_OK;
  });
}

HRESULT TEmberboxFolder::ParseDisplayName(HWND, void*, char16_t*, ULONG*, LPITEMIDLIST* item, ULONG*) {
  return Nothing(item);
}

HRESULT TEmberboxFolder::EnumObjects(HWND, DWORD, IEnumIDList** enumerator) {
  // A null out pointer gives E_NOTIMPL here, not the E_POINTER the other makers return.
  if (!enumerator) return E_NOTIMPL;
  *enumerator = nullptr;
  return ComCall([&]() -> HRESULT {
    store::TEnumShred* made = store::TEnumShred::Create();
    if (!made) return E_NOTIMPL;
    const HRESULT hr = HandOut(static_cast<IEnumIDList*>(made), IID_IEnumIDList, reinterpret_cast<void**>(enumerator));
    // Any failure to hand out the enumerator is reported as E_NOTIMPL.
    return SUCCEEDED(hr) ? S_OK : E_NOTIMPL;
  });
}

HRESULT TEmberboxFolder::BindToObject(LPCITEMIDLIST, void*, REFIID, void** object) { return Nothing(object); }
HRESULT TEmberboxFolder::BindToStorage(LPCITEMIDLIST, void*, REFIID, void** object) { return Nothing(object); }
HRESULT TEmberboxFolder::CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) { return E_NOTIMPL; }

HRESULT TEmberboxFolder::CreateViewObject(HWND, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IShellView)) {
    if (!shell_view_maker) return E_NOINTERFACE;
    return ComCall([&]() -> HRESULT {
      IUnknown* view = shell_view_maker(this);
      return view ? HandOut(view, riid, object) : E_UNEXPECTED;
    });
  }
  if (!IsEqualIID(riid, IID_IDropTarget)) return E_NOINTERFACE;
  return ComCall([&]() -> HRESULT {
    // The cast picks the IShellFolder base's IUnknown, since the class has more than one; the drop
    // target AddRefs it and so holds the folder for its own life.
    IUnknown* self = static_cast<IShellFolder*>(this);
    return HandOut(static_cast<IDropTarget*>(new TDropShred(self)), riid, object);
  });
}

HRESULT TEmberboxFolder::GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) { return E_NOTIMPL; }

HRESULT TEmberboxFolder::GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID riid, UINT*, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IContextMenu)) return E_NOINTERFACE;
  return ComCall([&]() -> HRESULT {
    return HandOut(static_cast<IContextMenu*>(new TEmberboxMenu), riid, object);
  });
}

HRESULT TEmberboxFolder::GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) { return E_NOTIMPL; }

HRESULT TEmberboxFolder::SetNameOf(HWND, LPCITEMIDLIST, const char16_t*, DWORD, LPITEMIDLIST* new_item) {
  return Nothing(new_item);
}

}  // namespace emberbox::shell
