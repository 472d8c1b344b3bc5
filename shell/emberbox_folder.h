// TEmberboxFolder: the namespace folder behind the bin's icon on the desktop.
//
// The folder is thin: the bin's own view reads the bin itself, so the folder only prepares the bin
// folders when the shell initialises it, hands out an enumerator of the bin's items, makes the drop
// target, and makes the bin icon's context menu. Every other folder call answers E_NOTIMPL. It keeps
// no state: several folder objects may live at once.
//
// The objects it makes are new per call and the caller holds their only reference. The drop target
// holds the folder for its own life. No error leaves a method: running out of memory is
// E_OUTOFMEMORY, any other failure while making an object E_UNEXPECTED. Used on one thread.
#pragma once

#include "platform/com/com_object.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::shell {

class TEmberboxFolder;

// Makes the bin's view object for `folder` with no reference yet, as the IUnknown the folder asks for
// IID_IShellView; null when none can be made. The view is a layer above the folder, so it installs
// its maker when the module starts (SetShellViewMaker); the folder keeps the maker for the process.
using ShellViewMaker = IUnknown* (*)(TEmberboxFolder* folder);
void SetShellViewMaker(ShellViewMaker maker);

class TEmberboxFolder : public platform::Implements<platform::TComObject, IPersistFolder, IShellFolder> {
 public:
  // The folder class's CLSID. E_POINTER for a null pointer.
  HRESULT GetClassID(CLSID* class_id) override;
  // Prepares the bin folder, index file and desktop.ini of every fixed drive. S_OK, also when a drive
  // could not be prepared; `folder` is not used.
  HRESULT Initialize(LPCITEMIDLIST folder) override;

  HRESULT ParseDisplayName(HWND owner, void* bind_context, char16_t* name, ULONG* eaten, LPITEMIDLIST* item,
                           ULONG* attributes) override;
  // A new enumerator over every item of every drive's bin, whatever `flags` ask for (folders only
  // included). S_OK; E_NOTIMPL, with *enumerator null, when none could be handed out.
  HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** enumerator) override;
  HRESULT BindToObject(LPCITEMIDLIST item, void* bind_context, REFIID riid, void** object) override;
  HRESULT BindToStorage(LPCITEMIDLIST item, void* bind_context, REFIID riid, void** object) override;
  HRESULT CompareIDs(LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override;
  // IID_IShellView: a new view object of this folder, made by the installed view maker (see
  // SetShellViewMaker; none installed: E_NOINTERFACE). IID_IDropTarget: a new drop target of this
  // folder. Every other interface: E_NOINTERFACE with *object null.
  HRESULT CreateViewObject(HWND owner, REFIID riid, void** object) override;
  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* attributes) override;
  // IID_IContextMenu: a new bin icon context menu; the items named are not looked at. Every other
  // interface, IID_IExtractIconA included (the icons come from the registry): E_NOINTERFACE with
  // *object null.
  HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID riid, UINT* reserved,
                        void** object) override;
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) override;
  HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, const char16_t* name, DWORD flags,
                    LPITEMIDLIST* new_item) override;
};

}  // namespace emberbox::shell
