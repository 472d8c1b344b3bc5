// The base of the COM objects the platform itself hands out (data objects, the desktop folder and its
// enumerators). They are the platform's, as the operating system's own objects are: they count in
// PlatformObjectCount(), never in the object count of the module that asked for them.
#pragma once

#include <atomic>

#include "platform/com/com.h"

namespace emberbox::platform {

class PlatformObject : public IUnknown {
 public:
  PlatformObject(const PlatformObject&) = delete;
  PlatformObject& operator=(const PlatformObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

 protected:
  PlatformObject();
  virtual ~PlatformObject();

  // The object's own interface for `riid`, or null; IUnknown is the base's.
  virtual void* GetInterface(REFIID riid);

 private:
  std::atomic<ULONG> references_{0};
};

// The platform's objects alive now.
LONG PlatformObjectCount();

}  // namespace emberbox::platform
