/*
 * Reference-counted base for the platform's COM objects: each construction and destruction moves a
 * process-wide live count, QueryInterface asks the virtual GetInterface and adds a reference to
 * what it returns, and the last Release deletes the object.
 */
#include "platform/com/platform_object.h"

namespace emberbox::platform {

namespace {
std::atomic<LONG> live_objects{0};
}  // namespace

PlatformObject::PlatformObject() { ++live_objects; }
PlatformObject::~PlatformObject() { --live_objects; }

HRESULT PlatformObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  void* found = GetInterface(riid);
  *object = found;
  if (!found) return E_NOINTERFACE;
  static_cast<IUnknown*>(found)->AddRef();
  return S_OK;
}

ULONG PlatformObject::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void* PlatformObject::GetInterface(REFIID riid) {
  return IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
}

LONG PlatformObjectCount() { return live_objects; }

}  // namespace emberbox::platform
