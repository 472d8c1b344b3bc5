// Named mutexes shared by every process of the machine: CreateMutexA, WaitForSingleObject,
// ReleaseMutex, closed with CloseHandle.
//
// A named mutex is an exclusive lock on a file in the machine's lock folder ($EMBERBOX_HOME/locks),
// so it is released when its owner dies. As on Windows, the owning thread may wait again (the mutex
// counts), and a handle may be used by one thread at a time.
#pragma once

#include "platform/base/windef.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Opens (creating when needed) the mutex called `name`; any characters are allowed in the name.
// Unnamed mutexes are not supported (ERROR_INVALID_PARAMETER). With `initial_owner` the caller owns it
// on return.
HANDLE CreateMutexA(void* security_attributes, BOOL initial_owner, LPCSTR name);

// Waits until the mutex is owned: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

BOOL ReleaseMutex(HANDLE mutex);
