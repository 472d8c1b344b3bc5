// Test support: a file held open by another process, for the tests of what sharing refuses.
#pragma once

#include <string>

#include "platform/base/windef.h"
#include "testing/temp_machine.h"

namespace emberbox::testing {

// Opens the Windows path `path` with CreateFileA (OPEN_EXISTING, `access` and `share`) in a child
// process, and keeps it open there until destroyed, when the child closes it and ends.
class HeldByAnotherProcess {
 public:
  HeldByAnotherProcess(std::string path, DWORD access, DWORD share);
  ~HeldByAnotherProcess();
  HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
  HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

  // Whether the child's open succeeded; when it failed, nothing is held.
  bool opened() const { return opened_; }

 private:
  ChildProcess child_;
  bool opened_;
};

}  // namespace emberbox::testing
