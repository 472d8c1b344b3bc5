/*
 * Counts references, runs the hook after each change, and deletes the object at zero.
 */
#include "restore/gw_interfaced_object.h"

namespace emberbox::restore {

ULONG TGWInterfacedObject::AddRef() {
  ++FRefCount;
  RefCountChanged();
  return static_cast<ULONG>(FRefCount);
}

ULONG TGWInterfacedObject::Release() {
  --FRefCount;
  RefCountChanged();
  if (FRefCount <= 0) {
    delete this;
    // A literal, because no member may be read once the object is deleted.
    return 0;
  }
  return static_cast<ULONG>(FRefCount);
}

}  // namespace emberbox::restore
