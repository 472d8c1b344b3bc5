// Shell links: the shell's shortcut object, CLSID_ShellLink with IShellLinkA and IPersistFile, and the
// .lnk files it keeps, in the published Shell Link binary format.
//
// A link made here points at an item ID list (a desktop item, say); this platform has no item IDs for
// file-system paths, so a link to a path (SetPath) is refused. The file holds the 0x4C-byte header with
// the link's class, the target's ID list when there is one, no LinkInfo, the strings that are set (in
// UTF-16) and the terminal extra-data block. Loading reads any link of that format, ANSI strings and
// LinkInfo included (LinkInfo is skipped), and refuses a file whose parts run past its end.
//
// Save writes the whole file under a temporary name in the same folder, flushes it and renames it over
// the old one, so a reader finds the old link or the new one, never half of one. The object is the
// platform's (it counts in PlatformObjectCount). CoCreateInstance finds the class without the registry.
// One object is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/find_file.h"
#include "platform/com/persist.h"
#include "platform/shell/shell_item_id.h"

inline constexpr CLSID CLSID_ShellLink{0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkA{0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr int SW_SHOWNORMAL = 1;

// The ANSI shortcut interface. Text out is copied into the caller's buffer of `size` characters,
// truncated and always ended by a NUL.
struct IShellLinkA : IUnknown {
  static constexpr const IID& iid = IID_IShellLinkA;
  // S_FALSE with an empty text: a link to an item ID list has no file path.
  virtual HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD flags) = 0;
  // A copy of the target's ID list from the task allocator; S_FALSE and null when there is none.
  virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;
  // The target becomes a copy of `list` (null: no target).
  virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;
  virtual HRESULT GetDescription(LPSTR name, int size) = 0;
  virtual HRESULT SetDescription(LPCSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR directory, int size) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR directory) = 0;
  virtual HRESULT GetArguments(LPSTR arguments, int size) = 0;
  virtual HRESULT SetArguments(LPCSTR arguments) = 0;
  virtual HRESULT GetHotkey(WORD* hot_key) = 0;
  virtual HRESULT SetHotkey(WORD hot_key) = 0;
  virtual HRESULT GetShowCmd(int* show_command) = 0;
  virtual HRESULT SetShowCmd(int show_command) = 0;
  virtual HRESULT GetIconLocation(LPSTR icon_path, int size, int* icon_index) = 0;
  virtual HRESULT SetIconLocation(LPCSTR icon_path, int icon_index) = 0;
  virtual HRESULT SetRelativePath(LPCSTR relative_path, DWORD reserved) = 0;
  // S_OK: an item ID list needs no search.
  virtual HRESULT Resolve(HWND window, DWORD flags) = 0;
  // E_NOTIMPL: see above.
  virtual HRESULT SetPath(LPCSTR file) = 0;
};

namespace emberbox::platform {

// What a .lnk file says, as far as this platform keeps it. Strings are UTF-8.
struct ShellLinkData {
  std::string id_list;  // the target's item ID list with its terminating zero; "" for none
  std::string description;
  std::string relative_path;
  std::string working_directory;
  std::string arguments;
  std::string icon_location;
  int icon_index = 0;
  int show_command = SW_SHOWNORMAL;
  WORD hot_key = 0;

  bool operator==(const ShellLinkData&) const = default;
};

// The bytes of a .lnk file holding `link`.
std::string SerializeShellLink(const ShellLinkData& link);

// Reads the bytes of a .lnk file. False for anything else: a short or foreign header, an ID list whose
// items do not end exactly at its end, a part or string that runs past the end of the bytes.
bool ParseShellLink(std::string_view bytes, ShellLinkData* link);

}  // namespace emberbox::platform
