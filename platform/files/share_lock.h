// Inside the platform: Win32 sharing modes between processes, kept with open file description locks.
//
// Each open file description that uses the platform holds shared locks on a few bytes far beyond any
// real data: one byte for each access it has (read, write, delete) and one for each sharing it denies.
// An open conflicts when another description holds a byte that says the opposite. Locks are taken
// first and checked afterwards, so two racing opens can at worst both fail, never both succeed.
#pragma once

#include <string>

#include "platform/base/windef.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

namespace emberbox::platform {

bool HasReadAccess(DWORD access);
bool HasWriteAccess(DWORD access);
bool HasDeleteAccess(DWORD access);

// Takes the locks of an open with `access` and `share` on `fd` (open for reading). False, with the
// locks dropped again, when another open conflicts. A descriptor that cannot hold read locks (opened
// write-only) takes part in no sharing check.
bool AcquireShareLocks(int fd, DWORD access, DWORD share);

// True when another open of the host file denies deleting (or renaming) it.
bool IsDeleteDenied(const std::string& host);

}  // namespace emberbox::platform
