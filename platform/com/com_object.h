// The COM runtime that every server module links: the object bases, the class factory base and the
// module's counts that its DllCanUnloadNow reads.
//
// Each module (an in-process server, or a program) has its own copy of this runtime and so its own
// counts and its own list of factories; a server module keeps these symbols to itself when it is
// linked (see the test server's CMake lines).
//
//   TComObject         IUnknown and ISupportErrorInfo, for the classes a factory creates.
//   TInterfacedObject  IUnknown only, for the objects a module hands out otherwise (enumerators, views).
//   Implements<Base, I...>  a Base that also implements the interfaces I..., answering them in
//                      QueryInterface. A class derives from it and implements the methods of I....
//
// Objects start with no reference; the first QueryInterface gives one, the last Release destroys the
// object. While an object of either base lives, the module counts it. Reference counts are atomic;
// everything else of an object is the caller's to serialise.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"

namespace emberbox::platform {

// The module's live objects, LockServer locks, and references to its factories held by callers.
LONG ComModuleObjectCount();
LONG ComModuleLockCount();

class TComObject : public ISupportErrorInfo {
 public:
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // S_OK for an interface the object has, S_FALSE otherwise.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  ULONG RefCount() const { return references_; }

 protected:
  TComObject();
  virtual ~TComObject();

  // The object's own interface for `riid`, or null. IUnknown and ISupportErrorInfo are the base's.
  virtual void* GetInterface(REFIID riid);

 private:
  std::atomic<ULONG> references_{0};
};

class TInterfacedObject : public IUnknown {
 public:
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  ULONG RefCount() const { return references_; }

 protected:
  TInterfacedObject();
  virtual ~TInterfacedObject();

  virtual void* GetInterface(REFIID riid);

 private:
  std::atomic<ULONG> references_{0};
};

template <typename Base, typename... Interfaces>
class Implements : public Base, public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override { return Base::QueryInterface(riid, object); }
  ULONG AddRef() override { return Base::AddRef(); }
  ULONG Release() override { return Base::Release(); }

 protected:
  using Base::Base;

  void* GetInterface(REFIID riid) override {
    void* found = nullptr;
    ((found = found ? found : IsEqualIID(riid, Interfaces::iid) ? static_cast<Interfaces*>(this) : nullptr), ...);
    return found ? found : Base::GetInterface(riid);
  }
};

// The threading model that registration writes for a class ("" for kSingle: no value).
enum class ThreadingModel { kSingle, kApartment, kFree, kBoth, kNeutral };
const char* ThreadingModelName(ThreadingModel model);

// What a registration step does: write a class's keys, or remove them.
enum class Registration { kRegister, kUnregister };

// A class factory: makes objects of one class. Factories are made when the module starts and live
// until it is unloaded; the newest is found first. References that callers hold and LockServer locks
// keep the module loaded. Aggregation is not supported (CLASS_E_NOAGGREGATION).
class TComObjectFactory : public IClassFactory {
 public:
  using Creator = TComObject* (*)();

  TComObjectFactory(REFCLSID class_id, std::string class_name, std::string description, ThreadingModel model,
                    Creator creator);
  virtual ~TComObjectFactory();
  TComObjectFactory(const TComObjectFactory&) = delete;
  TComObjectFactory& operator=(const TComObjectFactory&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // A new object asked for `riid`; an object that does not have it is destroyed again (E_NOINTERFACE).
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

  // Overridable steps, in this order: the class's ProgID ("" for none, the default; ProgIDs are not
  // registered) and its registration, which writes (kRegister) or removes the class's keys and
  // returns S_OK or E_FAIL. The base writes, under HKEY_CLASSES_ROOT, CLSID\{X} with the description
  // as its default value, CLSID\{X}\InprocServer32 with the module's file (its short form when the
  // path holds a blank) and, unless the model is kSingle, the value ThreadingModel; the first key or
  // value that cannot be written ends it with E_FAIL. Unregistering deletes CLSID\{X}\InprocServer32,
  // then CLSID\{X}, each on its own (a key that still has subkeys stays) and answers S_OK.
  virtual std::string GetProgID();
  virtual HRESULT UpdateRegistry(Registration registration);

  // Makes one object; the base calls the creator.
  virtual TComObject* CreateComObject();

  const CLSID& ClassID() const { return class_id_; }
  const std::string& ClassName() const { return class_name_; }
  const std::string& Description() const { return description_; }
  ThreadingModel Threading() const { return model_; }

 private:
  CLSID class_id_;
  std::string class_name_;
  std::string description_;
  ThreadingModel model_;
  Creator creator_;
};

template <typename T>
TComObject* CreateObject() {
  return new T();
}

// The module's factories, newest first.
std::vector<TComObjectFactory*> ComServerFactories();

// What the module's DllGetClassObject answers: the factory of `clsid` asked for `riid`;
// CLASS_E_CLASSNOTAVAILABLE with *object null for a class the module does not have.
HRESULT ComServerGetClassObject(REFCLSID clsid, REFIID riid, void** object);

// What the module's DllCanUnloadNow answers: S_FALSE while an object lives, a factory is referenced
// or the server is locked; S_OK otherwise.
HRESULT ComServerCanUnloadNow();

// What the module's DllRegisterServer (kRegister) or DllUnregisterServer answers: first the
// module's type library (its TYPELIB resource 1; a module without one has none), registered with its
// help folder being the module's folder, or unregistered; then every factory's UpdateRegistry, newest
// first. E_FAIL at the first failure, which ends it (what was done stays); a type library that cannot
// be unregistered is passed over. S_OK otherwise.
HRESULT ComServerUpdateRegistry(Registration registration);

// The absolute host path of the file this runtime is linked into (the server module, or the program).
std::string ComServerFileName();

// The short (8.3) form of a path, from GetShortPathNameA with a buffer of 260 characters; the path
// itself when that fails or would need more room.
std::string ShortPathName(const std::string& path);

// The runtime's key creation: creates (or opens) `key` under `root` with the keys on the way (access
// KEY_READ, KEY_SET_VALUE and KEY_CREATE_SUB_KEY), sets its value `name` ("" for the default value) and
// closes the key at once. The value is REG_SZ with its terminating zero, or of another type with the
// bytes of `value` as they are. False when the key cannot be created or the value not set.
bool CreateRegKey(HKEY root, const std::string& key, const std::string& name, const std::string& value,
                  DWORD type = REG_SZ);

}  // namespace emberbox::platform
