// The shell's desktop folder: the root of the namespace. Its items are the namespace classes
// registered as keys {CLSID} under HKEY_LOCAL_MACHINE\kDesktopNamespaceKey (in key order, each
// named by HKEY_CLASSES_ROOT\CLSID\{CLSID}'s default value, its icon the default value of that key's
// DefaultIcon), then the files and folders of the machine's
// Desktop folder. My Computer is a namespace item of its own, found by SHGetSpecialFolderLocation.
//
// BindToObject binds a namespace class's item as desktop_drop.h's BindToDesktopItem does; the other
// items are not bound (E_NOTIMPL).
//
// Item IDs of the desktop are one element each: a kind byte ('N' a namespace class, 'F' a file of
// the Desktop folder) and the class's registry form or the file's Windows name, NUL-terminated. They come
// from the task allocator; the receiver frees them. Thread-safe.
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/shell/shell_item_id.h"

constexpr DWORD SHCONTF_FOLDERS = 0x20;
constexpr DWORD SHCONTF_NONFOLDERS = 0x40;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x80;
constexpr DWORD SHGDN_NORMAL = 0;
constexpr DWORD SHGDN_INFOLDER = 1;
constexpr DWORD SHGDN_FORPARSING = 0x8000;
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_DRIVES = 0x0011;

constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType;
  union {
    char16_t* pOleStr;  // from the task allocator
    UINT uOffset;
    char cStr[MAX_PATH];
  };
};

inline constexpr IID IID_IShellFolder{0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IShellFolder : IUnknown {
  static constexpr const IID& iid = IID_IShellFolder;
  virtual HRESULT ParseDisplayName(HWND owner, void* bind_context, char16_t* name, ULONG* eaten,
                                   LPITEMIDLIST* item, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** enumerator) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST item, void* bind_context, REFIID riid, void** object) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST item, void* bind_context, REFIID riid, void** object) = 0;
  virtual HRESULT CompareIDs(LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** object) = 0;
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID riid, UINT* reserved,
                                void** object) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, const char16_t* name, DWORD flags,
                            LPITEMIDLIST* new_item) = 0;
};

// The desktop folder, with a reference for the caller.
HRESULT SHGetDesktopFolder(IShellFolder** folder);

// The item ID list of a special folder: CSIDL_DESKTOP (the empty list) or CSIDL_DRIVES (My Computer);
// E_INVALIDARG for others. The caller frees the list with the task allocator.
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);

namespace emberbox::platform {

// My Computer's class.
inline constexpr char kMyComputerClsid[] = "{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
inline constexpr char kDesktopNamespaceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\Namespace";

// What a desktop item ID names.
struct DesktopItem {
  char kind = 0;      // 'N' or 'F'; 0 when the ID is no desktop item
  std::string value;  // the class's registry form, or the file's name
};
DesktopItem ReadDesktopItem(LPCITEMIDLIST item);

// The display name and the icon location ("module path,-101"; a freedesktop icon name for files and
// My Computer) the shell shows for a desktop item; empty when it is none.
std::string DesktopItemName(const DesktopItem& item);
std::string DesktopItemIcon(const DesktopItem& item);

}  // namespace emberbox::platform
