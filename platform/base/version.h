// Which Windows this platform answers as. It reports the NT family (VER_PLATFORM_WIN32_NT).
//
// For tests, the environment variable EMBERBOX_WINDOWS_PLATFORM_ID (a number: 0 Win32s, 1 the
// Windows 95 family, 2 NT) makes it report another platform id, so that what the system does on the
// other platforms can be tried. Thread-safe.
#pragma once

#include "platform/base/windef.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};

// Fills `info`, whose dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA) (else FALSE with
// ERROR_INSUFFICIENT_BUFFER). The version is NT 5.1.
BOOL GetVersionExA(OSVERSIONINFOA* info);

namespace emberbox::platform {

// Which kind of Windows platform this is, as the system tells them apart: 0 Windows 95, 1 Windows 98,
// 2 Windows NT 3, 3 the NT family from version 4 on. This platform answers as the last: 3.
int PlatformKind();

}  // namespace emberbox::platform
