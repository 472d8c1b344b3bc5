// Inside the platform: the objects behind HANDLEs. A HANDLE is the address of a registered object;
// lookups check the registration first, so a stale or foreign HANDLE is ERROR_INVALID_HANDLE, never
// undefined behaviour. Thread-safe.
#pragma once

#include <memory>

#include "platform/base/windef.h"

namespace emberbox::platform {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
  // False for handles that have their own closing call (find handles: FindClose).
  virtual bool ClosedByCloseHandle() const { return true; }
};

HANDLE RegisterHandle(std::unique_ptr<HandleObject> object);

// The object behind `handle` when it is registered and of type T; else null.
HandleObject* LookupHandleObject(HANDLE handle);
template <typename T>
T* LookupHandle(HANDLE handle) {
  return dynamic_cast<T*>(LookupHandleObject(handle));
}

// Unregisters and destroys the object when it is of type T. False when it is not.
template <typename T>
bool CloseHandleOf(HANDLE handle);
bool CloseHandleObject(HANDLE handle, bool (*is_kind)(HandleObject*));

template <typename T>
bool CloseHandleOf(HANDLE handle) {
  return CloseHandleObject(handle, [](HandleObject* o) { return dynamic_cast<T*>(o) != nullptr; });
}

}  // namespace emberbox::platform
