#include "module/shell_classes.h"

#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::module {

namespace {

using platform::Implements;
using platform::TComObject;

// A context-menu handler: initialised with the selection, then asked for its entries.
class ContextMenu : public Implements<TComObject, IShellExtInit, IContextMenu> {
 public:
  HRESULT Initialize(LPCITEMIDLIST, IDataObject*, HKEY) override { return E_NOTIMPL; }
  HRESULT QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO) override { return E_NOTIMPL; }
  HRESULT GetCommandString(std::uintptr_t, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
};

class TEmberboxMenu : public ContextMenu {};
class TShredFileMenu : public ContextMenu {};

class TEmberboxProp : public Implements<TComObject, IShellExtInit, IShellPropSheetExt> {
 public:
  HRESULT Initialize(LPCITEMIDLIST, IDataObject*, HKEY) override { return E_NOTIMPL; }
  HRESULT AddPages(LPFNADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
  HRESULT ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
};

class TEmberboxFolder : public Implements<TComObject, IPersistFolder, IShellFolder> {
 public:
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Initialize(LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT ParseDisplayName(HWND, void*, char16_t*, ULONG*, LPITEMIDLIST* item, ULONG*) override {
    return Nothing(item);
  }
  HRESULT EnumObjects(HWND, DWORD, IEnumIDList** enumerator) override { return Nothing(enumerator); }
  HRESULT BindToObject(LPCITEMIDLIST, void*, REFIID, void** object) override { return Nothing(object); }
  HRESULT BindToStorage(LPCITEMIDLIST, void*, REFIID, void** object) override { return Nothing(object); }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void** object) override { return Nothing(object); }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** object) override { return Nothing(object); }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const char16_t*, DWORD, LPITEMIDLIST* item) override { return Nothing(item); }

 private:
  template <typename T>
  static HRESULT Nothing(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

}  // namespace

platform::TComObject* CreateEmberboxFolder() { return new TEmberboxFolder; }
platform::TComObject* CreateEmberboxMenu() { return new TEmberboxMenu; }
platform::TComObject* CreateShredFileMenu() { return new TShredFileMenu; }
platform::TComObject* CreateEmberboxProp() { return new TEmberboxProp; }

}  // namespace emberbox::module
