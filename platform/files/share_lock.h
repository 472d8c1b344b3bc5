// Inside the platform: Win32 sharing modes between processes, kept with open file description locks.
//
// Each open file description that uses the platform holds shared locks on a few bytes far beyond any
// real data: one byte for each access it has (read, write, delete) and one for each sharing it denies.
// An open conflicts when another description holds a byte that says the opposite. Locks are taken
// first and checked afterwards, so two racing opens can at worst both fail, never both succeed. An open
// that would hold every byte (every access, no sharing) conflicts with any other: it takes one exclusive
// lock over them all, which any other lock refuses.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace emberbox::platform {

bool HasReadAccess(DWORD access);
bool HasWriteAccess(DWORD access);
bool HasDeleteAccess(DWORD access);

// Takes the locks of an open with `access` and `share` on `fd` (open for reading). False, with the
// locks dropped again, when another open conflicts. A descriptor that cannot hold read locks (opened
// write-only) takes part in no sharing check. `open_flags`, when not -1, are the flags `fd` was opened
// with (else they are asked for).
bool AcquireShareLocks(int fd, DWORD access, DWORD share, int open_flags = -1);

// True when another open of the host file `name` (in the folder of descriptor `folder_fd`, or
// AT_FDCWD) denies deleting (or renaming) it.
bool IsDeleteDenied(int folder_fd, const char* name);

}  // namespace emberbox::platform
