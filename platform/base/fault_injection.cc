/*
 * Keeps one process-wide hook behind a mutex, plus an atomic flag that lets FaultAt return at once
 * while no hook is installed.
 */
#include "platform/base/fault_injection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace emberbox::platform {

namespace {

std::atomic<bool> armed{false};
std::mutex mutex;
FaultHook current;

}  // namespace

FaultHook SetFaultHook(FaultHook hook) {
  std::lock_guard lock(mutex);
  // The flag is set under the same lock that replaces the hook.
  armed = static_cast<bool>(hook);
  return std::exchange(current, std::move(hook));
}

bool FaultAt(FaultPoint point) {
  if (!armed.load(std::memory_order_relaxed)) return false;
  FaultHook hook;
  {
    std::lock_guard lock(mutex);
    hook = current;
  }
  // The hook may have been removed between the flag check and the copy, so an empty copy passes.
  return hook && hook(point);
}

FaultHook FailNth(FaultPoint point, int n) {
  auto seen = std::make_shared<std::atomic<int>>(0);
  // Every copy of the hook shares one counter, so with n = 2 only the second arrival at the point
  // fails.
  return [point, n, seen](FaultPoint reached) { return reached == point && ++*seen == n; };
}

}  // namespace emberbox::platform
