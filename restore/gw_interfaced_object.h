// TGWInterfacedObject: the reference-counted base of the drag source's COM objects. The count starts
// at 0; the first QueryInterface (or AddRef) gives the first reference and the last Release destroys
// the object. RefCountChanged is called after every change of the count (a hook for subclasses; none
// of ours uses it). While such an object lives, the module counts it (com_object.h), so a module is
// not unloaded under a drag that still holds one. One thread at a time per object.
#pragma once

#include "platform/com/com_object.h"

namespace emberbox::restore {

class TGWInterfacedObject : public platform::TInterfacedObject {
 public:
  ULONG AddRef() override;
  ULONG Release() override;

  LONG RefCount() const { return FRefCount; }

 protected:
  TGWInterfacedObject() = default;

  virtual void RefCountChanged() {}

  LONG FRefCount = 0;
};

}  // namespace emberbox::restore
