// The system image list: icons by index, shared by everything in the process.
//
// An icon here is a freedesktop icon name ("text-plain", "folder"); a toolkit backend turns names
// into pictures. The first entries are fixed (0 a document, 3 a closed folder, 4 an open folder, as
// the shell has them); any other icon gets the next index the first time it is asked for and keeps
// it for the life of the process. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/windef.h"

using HIMAGELIST = void*;
using HICON = void*;

namespace emberbox::platform {

inline constexpr int kDocumentIconIndex = 0;
inline constexpr int kClosedFolderIconIndex = 3;
inline constexpr int kOpenFolderIconIndex = 4;

// The system image list's handle.
HIMAGELIST SystemImageList();

// The index of the icon called `name`, added when new.
int SystemIconIndex(std::string_view name);

// The icon name at `index`; empty when there is none.
std::string SystemIconName(int index);

// An icon handle for an icon name, destroyed with DestroyIcon.
HICON CreateNamedIcon(std::string_view name);
std::string NamedIconName(HICON icon);

}  // namespace emberbox::platform

// The number of icons in an image list; -1 for an unknown list.
int ImageList_GetImageCount(HIMAGELIST list);

// Replaces the icon at `index` with `icon` (index -1 appends); returns the index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);

BOOL DestroyIcon(HICON icon);
