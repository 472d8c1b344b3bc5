// Counting what a folder tree holds as the host sees it, whatever the names of its entries and however
// deep its paths: the check that a folder's reading through the find calls saw all of it. The find
// calls leave out what they cannot show (a path beyond the host's limits, an entry that appeared after
// the folder was read); a folder compared with this count is never taken for complete when it is not.
//
// Thread-safe; nothing is cached.
#pragma once

#include <string_view>

#include "platform/base/windef.h"

namespace emberbox::platform {

// Counts the entries below the folder `folder` (a Windows path, the long form allowed) that are not
// folders: files, links (counted, never followed or entered), fifos, sockets and devices, at every
// depth, whatever their names. True with the count in `*files`. False with the Win32 error
// (GetLastError) when `folder` is missing or not a folder (a link to one included), or when a folder of
// the tree cannot be read whole; `*files` is then unspecified.
bool CountFilesInTree(std::string_view folder, ULONGLONG* files);

}  // namespace emberbox::platform
