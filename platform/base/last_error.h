// The calling thread's last error, as Win32 keeps it, and the one place where errno becomes a
// Win32 error code.
#pragma once

#include "platform/base/windef.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace emberbox::platform {

// The Win32 error code for a POSIX errno value (ENOENT -> ERROR_FILE_NOT_FOUND, and so on).
DWORD Win32ErrorFromErrno(int error);

// The system's message text for a Win32 error code ("The system cannot find the file specified.").
const char* Win32ErrorMessage(DWORD error);

// Sets the last error from errno and returns the Win32 code.
DWORD SetLastErrorFromErrno(int error);

}  // namespace emberbox::platform
