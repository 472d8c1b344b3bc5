// The leak check a process makes as it ends, for the test suite (which sets EMBERBOX_LEAK_CHECK=1 for
// every test program and every command it runs).
//
// The platform's allocators keep every block they hand out in a table of their own, so a block nobody
// frees is still reachable and no leak detector sees it; their counts do. With the variable set:
//   - the platform, when it is unloaded (the last library of the process to go), requires that no task
//     allocator block, no global memory block, none of its own COM objects and no menu is left;
//   - the COM runtime of each module, when that module is unloaded (or the process ends), requires that
//     none of the module's objects lives, no caller holds one of its factories and no lock is left on it.
// What is left is named on stderr and the process ends at once with kLeakCheckStatus instead of its own
// status. A forked child that leaves with _exit makes no check.
//
// Header only: the COM runtime that each module links for itself uses it without the platform.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace emberbox::platform {

inline constexpr int kLeakCheckStatus = 86;

inline bool LeakCheckRequested() {
  const char* value = std::getenv("EMBERBOX_LEAK_CHECK");
  return value && std::strcmp(value, "1") == 0;
}

// Names what `owner` left behind (`left`, already formatted) and ends the process.
[[noreturn]] inline void FailLeakCheck(const char* owner, const char* left) {
  std::fprintf(stderr, "leak check (pid %d): %s left %s\n", static_cast<int>(getpid()), owner, left);
  std::fflush(stderr);
  _exit(kLeakCheckStatus);
}

}  // namespace emberbox::platform
