// The interfaces the shell asks of the extensions it loads: a namespace folder's IPersistFolder, and
// IShellExtInit with IContextMenu (a context-menu handler) or IShellPropSheetExt (a property sheet
// handler). Declarations only: the shell calls them, the extensions implement them.
#pragma once

#include "platform/com/data_object.h"
#include "platform/com/persist.h"
#include "platform/registry/registry.h"
#include "platform/shell/module_resources.h"
#include "platform/shell/shell_item_id.h"
#include "platform/windows/menus.h"

struct PropertySheetPage;  // the property sheet host's page (platform/ui/property_sheet.h)
using HPROPSHEETPAGE = PropertySheetPage*;
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM lparam);

inline constexpr IID IID_IPersistFolder{0x000214EA, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellExtInit{0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IContextMenu{0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The icon extractor a folder may hand out for its items (this system's folder hands out none).
inline constexpr IID IID_IExtractIconA{0x000214EB, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellPropSheetExt{0x000214E9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// QueryContextMenu's flags: what kind of menu the shell builds.
constexpr UINT CMF_NORMAL = 0x0000;
constexpr UINT CMF_DEFAULTONLY = 0x0001;
constexpr UINT CMF_VERBSONLY = 0x0002;
constexpr UINT CMF_EXPLORE = 0x0004;

// A command named by its offset from the handler's first command, as lpVerb carries it, is
// MAKEINTRESOURCEA(offset) (module_resources.h): its low word.

// What InvokeCommand is told: the command by its offset (or a verb), the window and how to show.
struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};
using LPCMINVOKECOMMANDINFO = CMINVOKECOMMANDINFO*;

struct IPersistFolder : IPersist {
  static constexpr const IID& iid = IID_IPersistFolder;
  // Tells the folder where it lies in the namespace (its absolute ID list).
  virtual HRESULT Initialize(LPCITEMIDLIST folder) = 0;
};

struct IShellExtInit : IUnknown {
  static constexpr const IID& iid = IID_IShellExtInit;
  // The folder shown, the selected items as a data object, and the class key of the selection.
  virtual HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY prog_id) = 0;
};

struct IContextMenu : IUnknown {
  static constexpr const IID& iid = IID_IContextMenu;
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command, UINT flags) = 0;
  virtual HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) = 0;
  virtual HRESULT GetCommandString(std::uintptr_t command, UINT type, UINT* reserved, LPSTR name, UINT size) = 0;
};

struct IShellPropSheetExt : IUnknown {
  static constexpr const IID& iid = IID_IShellPropSheetExt;
  virtual HRESULT AddPages(LPFNADDPROPSHEETPAGE add_page, LPARAM lparam) = 0;
  virtual HRESULT ReplacePage(UINT page_id, LPFNADDPROPSHEETPAGE replace_with, LPARAM lparam) = 0;
};
