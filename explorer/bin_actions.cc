/*
 * Makes sure the bin's shell library is registered. It reads the folder class's InprocServer32
 * value from the registry and asks the module lookup whether the registered library still exists.
 * When either check fails, it loads the library once per process and calls its DllRegisterServer
 * between COM initialisation and teardown. Every outcome becomes a message for the person.
 */
#include "explorer/bin_actions.h"

#include <sys/stat.h>

#include <algorithm>

#include "cli/module.h"
#include "platform/com/com.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "store/class_ids.h"

namespace emberbox::explorer {

namespace {

bool Loaded(cli::ModuleExports* module, std::string* error) {
  // The load is tried once per process, and the result is kept in statics and copied out on every
  // call, so a failed load is reported again but not retried.
  static cli::ModuleExports loaded;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!cli::LoadModule(&loaded, &failure)) loaded = {};
  }
  *module = loaded;
  *error = failure;
  return loaded.ExtPreparateData != nullptr;
}

}  // namespace

bool IsModuleRegistered() {
  return !platform::ReadStringValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kEmberboxFolderClsid + "\\InprocServer32")
              .empty();
}

std::string RegisterModuleOnFirstStart() {
  // A registration whose library is gone (a build tree removed, a package now installed elsewhere) is
  // repaired as a missing one is made: with the library in use.
  cli::RegisteredModule registered;
  // A registration found with an empty host counts as stale and is redone even though the class
  // key is present.
  const bool stale = cli::FindRegisteredModule(&registered) && registered.host.empty();
  if (IsModuleRegistered() && !stale) return "";
  cli::ModuleExports module;
  std::string error;
  if (!Loaded(&module, &error)) {
    return std::string(stale ? "The library registered with the shell, " + registered.value + ", no longer exists"
                             : "Emberbox is not registered with the shell") +
           ", and its library cannot be loaded:\n" + error;
  }
  CoInitialize(nullptr);
  const HRESULT hr = module.DllRegisterServer();
  CoUninitialize();
  if (FAILED(hr)) {
    return "Emberbox could not be registered with the shell (" + platform::HresultMessage(hr) + ").";
  }
  if (stale) {
    return "The library registered with the shell, " + registered.value +
           ", no longer exists: Emberbox was registered again with the library in use.\n\nLibrary: " + module.path;
  }
  return "Emberbox was registered with the shell: the bin is on the desktop, and \"Send to Emberbox\" is on the "
         "context menu of files and folders.\n\nLibrary: " + module.path;
}

}  // namespace emberbox::explorer
