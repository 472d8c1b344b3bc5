/*
 * Keeps one IDropTarget per window in a process-wide map guarded by one mutex. Registering takes a
 * reference, revoking gives it back, and a lookup hands the caller a reference of its own.
 */
#include "platform/com/drop_registration.h"

#include <map>
#include <mutex>

namespace {

std::mutex registry_lock;
std::map<HWND, IDropTarget*>& Targets() {
  // Allocated once and never destroyed.
  static auto* targets = new std::map<HWND, IDropTarget*>;
  return *targets;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!window) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard hold(registry_lock);
  if (!Targets().emplace(window, target).second) return DRAGDROP_E_ALREADYREGISTERED;
  // AddRef only after the emplace succeeded, so a refused duplicate takes no reference.
  target->AddRef();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard hold(registry_lock);
    auto found = Targets().find(window);
    if (found == Targets().end()) return DRAGDROP_E_NOTREGISTERED;
    target = found->second;
    Targets().erase(found);
  }
  // Released after the lock is dropped, so a target that this last Release destroys runs its
  // destructor outside the registry lock.
  target->Release();
  return S_OK;
}

namespace emberbox::platform {

IDropTarget* RegisteredDropTarget(HWND window) {
  std::lock_guard hold(registry_lock);
  auto found = Targets().find(window);
  if (found == Targets().end()) return nullptr;
  found->second->AddRef();
  return found->second;
}

}  // namespace emberbox::platform
