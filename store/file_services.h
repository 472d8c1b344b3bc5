// The file tests the bin's logic builds on the platform's file services.
#pragma once

#include "platform/windef.h"

namespace emberbox::store {

// True when FindFirstFileA finds `path`, the entry is not a folder, and its last-write time converts
// to local time and then to an MS-DOS date and time (so files dated before 1980 or after 2107 are not
// seen).
bool IsExistingFile(LPCSTR path);

}  // namespace emberbox::store
