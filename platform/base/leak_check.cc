// The platform's part of the leak check (see leak_check.h): runs as the platform library is unloaded,
// after the program's static objects and every module that depends on the platform are gone.
#include "platform/base/leak_check.h"

#include <string>

#include "platform/com/global_memory.h"
#include "platform/com/platform_object.h"
#include "platform/com/task_allocator.h"
#include "platform/windows/menus.h"

namespace emberbox::platform {

namespace {

__attribute__((destructor)) void CheckPlatformCountsAtExit() {
  if (!LeakCheckRequested()) return;
  std::string left;
  auto note = [&](long long count, const std::string& what) {
    if (count == 0) return;
    if (!left.empty()) left += ", ";
    left += std::to_string(count) + " " + what;
  };
  note(static_cast<long long>(TaskAllocatorBlocks()),
       "task allocator block(s) of " + std::to_string(TaskAllocatorBytes()) + " bytes");
  note(static_cast<long long>(GlobalBlockCount()), "global memory block(s)");
  note(PlatformObjectCount(), "platform COM object(s)");
  note(LiveMenuCount(), "menu(s)");
  if (!left.empty()) FailLeakCheck("the platform", left.c_str());
}

}  // namespace

}  // namespace emberbox::platform
