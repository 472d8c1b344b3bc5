/*
 * Implements the COM runtime calls: per-thread counts of COM and OLE initialisation, and the
 * creation of objects from classes that the platform registers in process or that the registry
 * names and dlopen loads. CoCreateInstance asks CoGetClassObject for a class factory and then
 * calls that factory's CreateInstance. Loaded servers live in one process-wide map keyed by host
 * path, guarded by one mutex with the platform's own classes, and they leave it only through
 * CoFreeUnusedLibraries. A thread must initialise COM before CoGetClassObject will serve it.
 */
#include "platform/com/com.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"

namespace {

// A thread's nesting counts of CoInitialize and OleInitialize, and the apartment model fixed by
// its first initialisation.
struct ThreadState {
  int com = 0;
  int ole = 0;
  DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadState thread_state;

// Threads that have COM initialised: the last CoUninitialize of the process frees unused servers.
std::atomic<int> initialised_threads{0};

// What is kept for one loaded server: the dlopen handle and its two exports; can_unload_now may be
// null.
struct Server {
  void* library = nullptr;
  DllGetClassObjectFunction get_class_object = nullptr;
  DllCanUnloadNowFunction can_unload_now = nullptr;
};

struct Servers {
  std::mutex mutex;
  std::map<std::string, Server> loaded;  // by host path
  std::vector<std::pair<CLSID, DllGetClassObjectFunction>> platform_classes;
};

// A reference to one Servers for the whole process, made on the first call.
Servers& TheServers() {
  static Servers* servers = new Servers;  // never destroyed: objects may be released during exit
  return *servers;
}

// The host file named by an InprocServer32 value: a host path as it is, a Windows path resolved on
// the machine's drives.
bool ServerHostPath(const std::string& value, std::string* host) {
  // A value beginning with '/' is taken as a host path without checking that the file exists.
  if (!value.empty() && value[0] == '/') {
    *host = value;
    return true;
  }
  emberbox::platform::ResolvedPath resolved;
  if (emberbox::platform::ResolveWindowsPath(value, &resolved) != ERROR_SUCCESS) return false;
  // A resolution that succeeds but reports a nonzero `missing` code still gives no host path.
  if (resolved.missing != ERROR_SUCCESS) return false;
  *host = resolved.host;
  return true;
}

// The server's file from HKCR\CLSID\{X}\InprocServer32.
HRESULT FindServer(REFCLSID clsid, std::string* value) {
  std::string key = "CLSID\\" + emberbox::platform::GuidToString(clsid) + "\\InprocServer32";
  HKEY server = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &server) != ERROR_SUCCESS) {
    return REGDB_E_CLASSNOTREG;
  }
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the size and type of the default value.
  LONG error = RegQueryValueExA(server, nullptr, nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (error == ERROR_SUCCESS) {
    error = RegQueryValueExA(server, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
  }
  RegCloseKey(server);
  // A value that cannot be read, or that is of neither string type, counts as no registration at
  // all.
  if (error != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return REGDB_E_CLASSNOTREG;
  // The size reported by the second query replaces the first, and the trailing NULs are then
  // stripped; for example, "c:\s.dll" stored with its NUL (9 bytes) gives 8 characters.
  data.resize(size);
  while (!data.empty() && data.back() == '\0') data.pop_back();
  if (data.empty()) return REGDB_E_CLASSNOTREG;
  *value = data;
  return S_OK;
}

bool HostFileExists(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HRESULT LoadServer(const std::string& value, Server* server) {
  std::string host;
  if (!ServerHostPath(value, &host)) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  Servers& servers = TheServers();
  // The lock is held across dlopen, so two threads that load the same path end up with one entry
  // and one handle.
  std::lock_guard lock(servers.mutex);
  auto it = servers.loaded.find(host);
  if (it != servers.loaded.end()) {
    *server = it->second;
    return S_OK;
  }
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  Server loaded;
  loaded.library = library;
  loaded.get_class_object = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  loaded.can_unload_now = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
  // A library without DllGetClassObject is closed at once and never enters the map.
  if (!loaded.get_class_object) {
    dlclose(library);
    return CO_E_ERRORINDLL;
  }
  servers.loaded.emplace(host, loaded);
  *server = loaded;
  return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD co_init) {
  (void)reserved;
  // Only the apartment bit counts: COINIT_MULTITHREADED (0) and any other flags without 0x2 give
  // the free model.
  DWORD model = co_init & COINIT_APARTMENTTHREADED;
  // A thread that is already initialised cannot switch models; its count stays unchanged.
  if (thread_state.com > 0 && thread_state.model != model) return RPC_E_CHANGED_MODE;
  thread_state.model = model;
  // Only the thread's first call adds it to the process count of initialised threads.
  if (++thread_state.com > 1) return S_FALSE;
  ++initialised_threads;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (thread_state.com == 0) return;
  // Unloading runs only when this thread's count reaches zero and no other thread remains
  // initialised.
  if (--thread_state.com == 0 && --initialised_threads == 0) CoFreeUnusedLibraries();
}

HRESULT OleInitialize(void* reserved) {
  HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  // The OLE count rises only after CoInitializeEx succeeds, so each OleUninitialize also undoes
  // the COM count its OleInitialize added.
  return ++thread_state.ole > 1 ? S_FALSE : S_OK;
}

void OleUninitialize() {
  if (thread_state.ole == 0) return;
  --thread_state.ole;
  CoUninitialize();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID riid, void** object) {
  (void)server_info;
  if (!object) return E_POINTER;
  *object = nullptr;
  if (thread_state.com == 0) return CO_E_NOTINITIALIZED;
  // Only in-process servers exist here, so a context without that bit finds no class.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  return emberbox::platform::ComCall([&]() -> HRESULT {
    DllGetClassObjectFunction get_class_object = nullptr;
    {
      Servers& servers = TheServers();
      std::lock_guard lock(servers.mutex);
      // The loop does not stop at the first match, so the last registration of a CLSID wins.
      for (const auto& [id, function] : servers.platform_classes) {
        if (IsEqualCLSID(id, clsid)) get_class_object = function;
      }
    }
    if (!get_class_object) {
      std::string value;
      if (HRESULT hr = FindServer(clsid, &value); FAILED(hr)) return hr;
      Server server;
      if (HRESULT hr = LoadServer(value, &server); FAILED(hr)) return hr;
      get_class_object = server.get_class_object;
    }
    // The export is called outside the lock, so a server that calls back into COM does not
    // deadlock on the mutex.
    return get_class_object(clsid, riid, object);
  });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = emberbox::platform::ComCall([&] { return factory->CreateInstance(outer, riid, object); });
  // The factory is released whether CreateInstance succeeds or fails; the new object holds its own
  // references.
  factory->Release();
  return hr;
}

// A server without DllCanUnloadNow is never unloaded.
void CoFreeUnusedLibraries() {
  Servers& servers = TheServers();
  std::lock_guard lock(servers.mutex);
  for (auto it = servers.loaded.begin(); it != servers.loaded.end();) {
    Server& server = it->second;
    // DllCanUnloadNow runs while the servers' mutex is held.
    if (server.can_unload_now && server.can_unload_now() == S_OK) {
      dlclose(server.library);
      it = servers.loaded.erase(it);
    } else {
      ++it;
    }
  }
}

namespace emberbox::platform {

int ComInitializeCount() { return thread_state.com; }
int OleInitializeCount() { return thread_state.ole; }

int LoadedComServerCount() {
  Servers& servers = TheServers();
  std::lock_guard lock(servers.mutex);
  return static_cast<int>(servers.loaded.size());
}

void RegisterPlatformClass(REFCLSID clsid, DllGetClassObjectFunction get_class_object) {
  Servers& servers = TheServers();
  std::lock_guard lock(servers.mutex);
  servers.platform_classes.emplace_back(clsid, get_class_object);
}

HRESULT GetInprocServer(REFCLSID clsid, std::string* value, std::string* host) {
  host->clear();
  const HRESULT hr = FindServer(clsid, value);
  if (FAILED(hr)) return hr;
  std::string found;
  // The value is returned whenever a server is registered; `host` stays empty when the path does
  // not resolve or names no regular file.
  if (ServerHostPath(*value, &found) && HostFileExists(found)) *host = found;
  return S_OK;
}

std::string HresultMessage(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* text;
  };
  static constexpr Known known[] = {
      {S_OK, "The operation completed successfully."},
      {S_FALSE, "The operation completed, answering no."},
      {E_NOTIMPL, "Not implemented."},
      {E_NOINTERFACE, "No such interface supported."},
      {E_POINTER, "Invalid pointer."},
      {E_ABORT, "Operation aborted."},
      {E_FAIL, "Unspecified error."},
      {E_UNEXPECTED, "Catastrophic failure."},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)."},
      {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class."},
      {REGDB_E_CLASSNOTREG, "Class not registered."},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
      {CO_E_CLASSSTRING, "Invalid class string."},
      {CO_E_DLLNOTFOUND, "DLL for class not found."},
      {CO_E_ERRORINDLL, "Error in the DLL."},
      {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
  };
  char code[16];
  // The code always has eight hex digits, for example S_FALSE gives "0x00000001".
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  for (const Known& entry : known) {
    if (entry.hr == hr) return std::string(entry.text) + " (" + code + ")";
  }
  // Facility 7 with the failure bit marks a wrapped Win32 error, so 0x80070005 gives the message
  // of error 5.
  if ((static_cast<DWORD>(hr) & 0xFFFF0000) == 0x80070000) {
    return std::string(Win32ErrorMessage(static_cast<DWORD>(hr) & 0xFFFF)) + " (" + code + ")";
  }
  // An unknown code gets only its number, for example "Error 0x80040200".
  return std::string("Error ") + code;
}

}  // namespace emberbox::platform
