// Fault points in the platform's operations, for tests that prove what a failure (or a crash) in
// the middle of the bin's work leaves behind.
//
// With no hook installed a fault point costs one atomic load. A test installs a hook that sees every
// point as it is reached and decides: carry on (false) or fail this operation (true); it may also end
// the process there. Thread-safe.
#pragma once

#include <functional>

namespace emberbox::platform {

enum class FaultPoint {
  kWrite,     // WriteFile: a failing write stores half of its bytes, then fails with ERROR_DISK_FULL
  kFlush,     // FlushFileBuffers
  kCreate,    // CreateFileA creating or truncating a file
  kRename,    // MoveFileExA and SHFileOperationA's move
  kDelete,    // DeleteFileA and SHFileOperationA's delete
  kRegistry,  // a registry write
  kShellInfo,  // SHGetFileInfoA: answers as for an item it does not know (nothing durable: no crash point)
  kFileSize,  // GetFileSizeEx: the size of an open file cannot be read
  kReadBack,  // ReadBackFill: the device returns a byte other than the one written (nothing durable)
};

using FaultHook = std::function<bool(FaultPoint point)>;

// Installs `hook` (empty: none) and returns the previous one.
FaultHook SetFaultHook(FaultHook hook);

// Called by the platform at each point: true when the operation must fail.
bool FaultAt(FaultPoint point);

// A ready hook: the `n`th time (1 = the next) `point` is reached it fails; other points pass.
FaultHook FailNth(FaultPoint point, int n);

}  // namespace emberbox::platform
