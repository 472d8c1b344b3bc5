/*
 * Provides the base classes and class factories that a server module built on this platform uses
 * to serve DllGetClassObject, DllCanUnloadNow and self-registration. Objects, factory references
 * and server locks are counted module-wide; ComServerCanUnloadNow answers S_OK only when all three
 * are zero. Each factory adds itself to a module-wide list when constructed and leaves it when
 * destroyed; ComServerGetClassObject searches a copy of that list and ComServerUpdateRegistry
 * writes the type library and every factory's keys. When the module unloads with the leak check
 * requested, any count still above zero is reported.
 */
#include "platform/com/com_object.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/files/file_attributes.h"
#include "platform/base/leak_check.h"
#include "platform/com/utf_conversion.h"
#include "platform/com/type_library.h"

namespace emberbox::platform {

namespace {

// Live TComObject and TInterfacedObject instances of the module.
std::atomic<LONG> object_count{0};
// LockServer(TRUE) calls not yet matched by LockServer(FALSE).
std::atomic<LONG> lock_count{0};
// References taken on any factory through AddRef, minus those released.
std::atomic<LONG> factory_references{0};

// The module's factories, newest first. The list is made with the first factory and deleted with the
// last, so a server module that is unloaded leaves nothing behind. The lock and the pointer need no
// construction and no destruction: factories may come and go at any point of the module's start or exit.
constinit std::mutex factories_mutex;
constinit std::vector<TComObjectFactory*>* factories = nullptr;
// Fails the build where std::mutex would need a destructor, which the comment above rules out.
static_assert(std::is_trivially_destructible_v<std::mutex>);

// Shared tail of every QueryInterface: null gives E_NOINTERFACE with *object cleared; otherwise
// the interface gains a reference before it is handed out. `found` must point at an
// IUnknown-derived interface.
HRESULT Answer(void* found, void** object) {
  if (!found) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(found)->AddRef();
  *object = found;
  return S_OK;
}

// The module's part of the leak check (see leak_check.h), as the module is unloaded.
__attribute__((destructor)) void CheckModuleCountsAtExit() {
  // Nothing is reported unless the check was requested, or when every count is already zero.
  if (!LeakCheckRequested() || ComServerCanUnloadNow() == S_OK) return;
  std::string left = std::to_string(object_count) + " live object(s), " + std::to_string(factory_references) +
                     " factory reference(s), " + std::to_string(lock_count) + " server lock(s)";
  std::string owner = "the module " + ComServerFileName();
  FailLeakCheck(owner.c_str(), left.c_str());
}

}  // namespace

LONG ComModuleObjectCount() { return object_count; }
LONG ComModuleLockCount() { return lock_count + factory_references; }

// --- TComObject

TComObject::TComObject() { ++object_count; }
TComObject::~TComObject() { --object_count; }

HRESULT TComObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  return Answer(GetInterface(riid), object);
}

ULONG TComObject::AddRef() { return ++references_; }

// The object deletes itself when the last reference goes; the value returned is the count left, 0
// after deletion.
ULONG TComObject::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// An interface that GetInterface answers is reported as supporting error info; any other interface
// gives S_FALSE.
HRESULT TComObject::InterfaceSupportsErrorInfo(REFIID riid) { return GetInterface(riid) ? S_OK : S_FALSE; }

void* TComObject::GetInterface(REFIID riid) {
  // The cast goes through ISupportErrorInfo so that it names a single IUnknown base; every
  // IUnknown request then yields the same pointer, which COM identity comparisons rely on.
  if (IsEqualIID(riid, IID_IUnknown)) return static_cast<IUnknown*>(static_cast<ISupportErrorInfo*>(this));
  if (IsEqualIID(riid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

// --- TInterfacedObject

TInterfacedObject::TInterfacedObject() { ++object_count; }
TInterfacedObject::~TInterfacedObject() { --object_count; }

HRESULT TInterfacedObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  return Answer(GetInterface(riid), object);
}

ULONG TInterfacedObject::AddRef() { return ++references_; }

ULONG TInterfacedObject::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// This base answers only IUnknown.
void* TInterfacedObject::GetInterface(REFIID riid) {
  return IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
}

// --- TComObjectFactory

const char* ThreadingModelName(ThreadingModel model) {
  switch (model) {
    case ThreadingModel::kApartment: return "Apartment";
    case ThreadingModel::kFree: return "Free";
    case ThreadingModel::kBoth: return "Both";
    case ThreadingModel::kNeutral: return "Neutral";
    // The single model has no name, and UpdateRegistry writes no ThreadingModel value for it.
    case ThreadingModel::kSingle: break;
  }
  return "";
}

TComObjectFactory::TComObjectFactory(REFCLSID class_id, std::string class_name, std::string description,
                                     ThreadingModel model, Creator creator)
    : class_id_(class_id),
      class_name_(std::move(class_name)),
      description_(std::move(description)),
      model_(model),
      creator_(creator) {
  std::lock_guard lock(factories_mutex);
  if (!factories) factories = new std::vector<TComObjectFactory*>;
  // Inserted at the front, so the newest factory is found first when two share a CLSID.
  factories->insert(factories->begin(), this);
}

TComObjectFactory::~TComObjectFactory() {
  std::lock_guard lock(factories_mutex);
  if (!factories) return;
  factories->erase(std::remove(factories->begin(), factories->end(), this), factories->end());
  // The list is freed with its last factory, leaving no heap block behind once the module's
  // factories are gone.
  if (factories->empty()) {
    delete factories;
    factories = nullptr;
  }
}

HRESULT TComObjectFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // A factory answers only IUnknown and IClassFactory, both as the same pointer.
  void* found = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)
                    ? static_cast<IClassFactory*>(this)
                    : nullptr;
  return Answer(found, object);
}

// The factory's lifetime is the module's; references only keep the module loaded.
ULONG TComObjectFactory::AddRef() { return static_cast<ULONG>(++factory_references) + 1; }
ULONG TComObjectFactory::Release() { return static_cast<ULONG>(std::max<LONG>(--factory_references, 0)) + 1; }

HRESULT TComObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused before any object is made.
  if (outer) return CLASS_E_NOAGGREGATION;
  return ComCall([&]() -> HRESULT {
    TComObject* created = CreateComObject();
    // A factory without a creator, or a creator that returns null, is reported as out of memory.
    if (!created) return E_OUTOFMEMORY;
    created->AddRef();  // held across the QueryInterface, so a refusal destroys it
    HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
  });
}

HRESULT TComObjectFactory::LockServer(BOOL lock) {
  // An unlock while the count is zero is ignored, so the count never drops below zero.
  if (lock) ++lock_count;
  else if (lock_count > 0) --lock_count;
  return S_OK;
}

std::string TComObjectFactory::GetProgID() { return std::string(); }

HRESULT TComObjectFactory::UpdateRegistry(Registration registration) {
  const std::string class_key = "CLSID\\" + GuidToString(class_id_);
  const std::string server_key = class_key + "\\InprocServer32";
  if (registration == Registration::kUnregister) {
    // The InprocServer32 subkey is deleted before its parent class key; the results are not
    // checked and the answer is always S_OK.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, server_key.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, class_key.c_str());
    return S_OK;
  }
  std::string file = ComServerFileName();
  // A path containing a space is replaced by its short form, or kept as it is when no short form
  // can be had.
  if (file.find(' ') != std::string::npos) file = ShortPathName(file);
  // The class key's default value is the description and the server key's default value is the
  // module file.
  if (!CreateRegKey(HKEY_CLASSES_ROOT, class_key, "", description_) ||
      !CreateRegKey(HKEY_CLASSES_ROOT, server_key, "", file)) {
    return E_FAIL;
  }
  if (model_ != ThreadingModel::kSingle &&
      !CreateRegKey(HKEY_CLASSES_ROOT, server_key, "ThreadingModel", ThreadingModelName(model_))) {
    return E_FAIL;
  }
  return S_OK;
}
TComObject* TComObjectFactory::CreateComObject() { return creator_ ? creator_() : nullptr; }

// --- The module

std::vector<TComObjectFactory*> ComServerFactories() {
  // A copy is returned so that callers iterate without holding the lock.
  std::lock_guard lock(factories_mutex);
  return factories ? *factories : std::vector<TComObjectFactory*>();
}

HRESULT ComServerGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (TComObjectFactory* factory : ComServerFactories()) {
    // The first match in newest-first order answers, through the factory's own QueryInterface.
    if (IsEqualCLSID(factory->ClassID(), clsid)) return factory->QueryInterface(riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComServerCanUnloadNow() {
  return object_count == 0 && lock_count == 0 && factory_references == 0 ? S_OK : S_FALSE;
}

HRESULT ComServerUpdateRegistry(Registration registration) {
  return ComCall([&]() -> HRESULT {
    const std::string file = ComServerFileName();
    const std::u16string wide_file = Utf8ToWide(file);
    ITypeLib* library = nullptr;
    // A module without a loadable type library skips that step and only writes the factories'
    // keys.
    if (SUCCEEDED(LoadTypeLibEx(wide_file.c_str(), REGKIND_NONE, &library))) {
      HRESULT hr = S_OK;
      if (registration == Registration::kRegister) {
        // The help folder is the module's directory: "/opt/s/x.so" gives "/opt/s".
        const std::u16string folder = Utf8ToWide(file.substr(0, file.find_last_of('/')));
        hr = RegisterTypeLib(library, wide_file.c_str(), folder.c_str());
      } else if (TLIBATTR* attributes = nullptr; SUCCEEDED(library->GetLibAttr(&attributes))) {
        UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                          attributes->syskind);
        library->ReleaseTLibAttr(attributes);
      }
      library->Release();
      if (FAILED(hr)) return E_FAIL;
    }
    for (TComObjectFactory* factory : ComServerFactories()) {
      // The first factory that fails stops the loop; the factories before it stay written.
      if (FAILED(factory->UpdateRegistry(registration))) return E_FAIL;
    }
    return S_OK;
  });
}

std::string ComServerFileName() {
  Dl_info info{};
  // The address of this very function identifies the module that contains this code; when dladdr
  // fails the name is empty.
  if (!dladdr(reinterpret_cast<void*>(&ComServerFileName), &info) || !info.dli_fname) return std::string();
  char full[PATH_MAX];
  // Symbolic links are resolved when realpath succeeds; otherwise the name dladdr reported is
  // kept.
  return realpath(info.dli_fname, full) ? std::string(full) : std::string(info.dli_fname);
}

std::string ShortPathName(const std::string& path) {
  char short_path[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), short_path, MAX_PATH);
  // 0 means failure and MAX_PATH or more means the buffer was too small; in both cases the long
  // path is kept.
  return length == 0 || length >= MAX_PATH ? path : std::string(short_path, length);
}

bool CreateRegKey(HKEY root, const std::string& key, const std::string& name, const std::string& value, DWORD type) {
  HKEY handle;
  char no_class[] = "";
  if (RegCreateKeyExA(root, key.c_str(), 0, no_class, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // REG_SZ data includes its terminating NUL, so "Both" is stored as 5 bytes; other types store
  // just the string's bytes.
  const DWORD size = static_cast<DWORD>(value.size() + (type == REG_SZ ? 1 : 0));
  const LSTATUS set = RegSetValueExA(handle, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()), size);
  // The key is closed whatever the write returned.
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

}  // namespace emberbox::platform
