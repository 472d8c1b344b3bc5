/*
 * Answers GetVersionExA as Windows NT 5.1 build 2600, with a platform id that the environment may
 * override, and reports the fixed platform kind 3.
 */
#include "platform/base/version.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/last_error.h"

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Everything after the size field is zeroed, so szCSDVersion is an empty string.
  std::memset(reinterpret_cast<char*>(info) + sizeof info->dwOSVersionInfoSize, 0,
              sizeof *info - sizeof info->dwOSVersionInfoSize);
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Only one digit from 0 to 2 counts: "1" sets 1, while "3", "12" and "" leave the NT id.
  if (const char* id = std::getenv("EMBERBOX_WINDOWS_PLATFORM_ID"); id && *id >= '0' && *id <= '2' && !id[1]) {
    info->dwPlatformId = static_cast<DWORD>(*id - '0');
  }
  return TRUE;
}

int emberbox::platform::PlatformKind() { return 3; }
