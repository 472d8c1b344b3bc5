// COM on this platform: HRESULTs, IUnknown and the runtime's interfaces, apartment initialisation and
// the creation of objects from in-process servers.
//
// Interfaces are pure virtual classes whose declaration order is their slot order (IUnknown's three
// slots first). They have no virtual destructor, which would add slots: an object is destroyed by its
// own Release. Each interface names its IID as `iid`. No C++ exception may leave a COM method; ComCall
// turns one into an HRESULT.
//
// CoCreateInstance finds a class first among the platform's own classes, then through the registry:
// HKEY_CLASSES_ROOT\CLSID\{X}\InprocServer32, whose default value is the server's file (a host path,
// or a Windows path on one of the machine's drives). The server is loaded with dlopen and asked
// through its export DllGetClassObject; it stays loaded until CoFreeUnusedLibraries finds that its
// DllCanUnloadNow answers S_OK (the last CoUninitialize of the process runs CoFreeUnusedLibraries).
//
// Initialisation is counted per thread; every other function is thread-safe.
#pragma once

#include <new>
#include <string>

#include "platform/com/guid.h"
#include "platform/base/windef.h"

constexpr HRESULT MakeHresult(DWORD code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
constexpr HRESULT E_HANDLE = MakeHresult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : MakeHresult((error & 0xFFFF) | 0x80070000);
}

// Class contexts and apartment models.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ISupportErrorInfo{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct IUnknown {
  static constexpr const IID& iid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  static constexpr const IID& iid = IID_IClassFactory;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr const IID& iid = IID_ISupportErrorInfo;
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct IMalloc : IUnknown {
  static constexpr const IID& iid = IID_IMalloc;
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;

// The signatures of a server's exports.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();

// S_OK on the thread's first call, S_FALSE on later ones (each needs its CoUninitialize);
// RPC_E_CHANGED_MODE, without counting, when the thread is initialised with the other model.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD co_init);
void CoUninitialize();

// CoInitialize plus a count of its own: S_OK on the thread's first call, S_FALSE on later ones.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// The class factory of `clsid`, asked for `riid`. CO_E_NOTINITIALIZED on a thread without
// CoInitialize; REGDB_E_CLASSNOTREG for an unknown class or a context without CLSCTX_INPROC_SERVER;
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the server cannot be loaded; CO_E_ERRORINDLL when it
// lacks DllGetClassObject; else what the server answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID riid, void** object);

// A new object of `clsid` through its factory's CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// Unloads every loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace emberbox::platform {

// How often the calling thread has initialised COM and OLE without uninitialising them.
int ComInitializeCount();
int OleInitializeCount();

// The number of servers loaded by CoGetClassObject and not yet unloaded.
int LoadedComServerCount();

// Adds a class that the platform itself serves (the shell link, for one): CoGetClassObject asks
// `get_class_object` before looking in the registry.
void RegisterPlatformClass(REFCLSID clsid, DllGetClassObjectFunction get_class_object);

// The in-process server registered for `clsid`: the default value of its InprocServer32 key as written
// (`value`), and the host file it names when that file exists (`host`, else ""). S_OK when a server is
// registered, whether or not its file is there; REGDB_E_CLASSNOTREG when none is.
HRESULT GetInprocServer(REFCLSID clsid, std::string* value, std::string* host);

// The system's message for an HRESULT, with its code: "Unspecified error. (0x80004005)". A Win32
// error wrapped in an HRESULT gets that error's message.
std::string HresultMessage(HRESULT hr);

// Runs `body` (returning an HRESULT) so that no exception leaves it: running out of memory becomes
// E_OUTOFMEMORY and any other exception E_UNEXPECTED. Every COM method that may throw goes through it.
template <typename Body>
HRESULT ComCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace emberbox::platform
