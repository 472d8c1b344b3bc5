// SHGetFileInfoA: how the shell shows a file: its type name and its icon in the system image list.
//
// With SHGFI_USEFILEATTRIBUTES the file is judged by its name and the given attributes only: folders
// are "File Folder" with the folder icon; a file's type comes from the registry's file classes
// (HKEY_CLASSES_ROOT\.ext names a class whose default value is the type name), then from the
// description shared-mime-info gives for the extension, then "EXT File" ("File" without an
// extension). Type names are at most 79 characters. Thread-safe.
#pragma once

#include "platform/shell/image_list.h"
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/windef.h"

struct SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
};

constexpr UINT SHGFI_ICON = 0x000000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;
constexpr UINT SHGFI_TYPENAME = 0x000000400;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
constexpr UINT SHGFI_PIDL = 0x000000008;

// Fills what `flags` ask for. Returns nonzero on success (the system image list's handle with
// SHGFI_SYSICONINDEX). Without SHGFI_USEFILEATTRIBUTES the path must exist and its own attributes are
// used. With SHGFI_PIDL `path` is a desktop item ID (shell_desktop.h): its registered name, and the
// icon its class registers.
std::uintptr_t SHGetFileInfoA(LPCSTR path, DWORD file_attributes, SHFILEINFOA* info, UINT info_size, UINT flags);

namespace emberbox::platform {

// The type name and icon name the shell gives a file name (or a folder).
struct FileLook {
  std::string type_name;
  std::string icon_name;
};
FileLook LookOfName(std::string_view name, bool is_folder);

}  // namespace emberbox::platform
