// The file tests the bin's logic builds on the platform's file services.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace emberbox::store {

// True when FindFirstFileA finds `path`, the entry is not a folder, and its last-write time converts
// to local time and then to an MS-DOS date and time (so files dated before 1980 or after 2107 are not
// seen).
bool IsExistingFile(LPCSTR path);

// The shell's move and delete of one item, as the bin asks for them: FO_MOVE or FO_DELETE of a one-path
// list, FOF_SILENT | FOF_NOCONFIRMATION, no owner window, the shell's own error messages shown. True
// when the item was handled.
bool ShellMove(const std::string& from, const std::string& to);
bool ShellDelete(const std::string& path);

}  // namespace emberbox::store
