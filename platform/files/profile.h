// Profile strings: keys of sections in INI files, as GetPrivateProfileStringA and
// WritePrivateProfileStringA keep them.
//
// Section and key names compare ignoring case; lines that are not touched stay as they were. A write
// replaces the file atomically (a temporary file in the same folder, synced, renamed over the old one)
// and keeps the file's permissions and attributes. Thread-safe; writers of one file from several
// processes are not serialised.
#pragma once

#include "platform/base/windef.h"

// Copies the value of `key` in `section` (or `default_value` when there is none) into `buffer`,
// truncated to `size` - 1 characters and NUL-terminated; returns the number of characters copied.
// A null `key` lists the section's keys, a null `section` the file's sections, each NUL-terminated
// with a final extra NUL.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file_name);

// Sets `key` in `section` to `value`, creating the file and the section when missing. A null `value`
// removes the key, a null `key` removes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name);

namespace emberbox::platform {

// A write of a profile file goes first to a temporary file beside it, named after the file with this
// suffix and the writer's process id ("desktop.ini.emberbox-tmp-4242"), until it takes the file's place.
inline constexpr char kProfileTempSuffix[] = ".emberbox-tmp-";

}  // namespace emberbox::platform
