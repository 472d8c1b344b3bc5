#include "cli/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace emberbox::cli {

bool LoadModule(ModuleExports* exports, std::string* error) {
  std::vector<std::string> candidates;
  if (const char* chosen = std::getenv("EMBERBOX_MODULE")) {
    candidates.push_back(chosen);
  } else {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      std::string folder(self, static_cast<size_t>(n));
      folder.erase(folder.find_last_of('/'));
      candidates.push_back(folder + "/../module/Emberbox.so");
      candidates.push_back(folder + "/Emberbox.so");
    }
    candidates.push_back("Emberbox.so");
  }
  void* module = nullptr;
  std::string reasons;
  for (const std::string& candidate : candidates) {
    module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) break;
    reasons += std::string("\n  ") + dlerror();
  }
  if (!module) {
    *error = "cannot load Emberbox.so:" + reasons;
    return false;
  }
  exports->ExtPreparateData = reinterpret_cast<ExtPreparateDataFunction>(dlsym(module, "ExtPreparateData"));
  exports->ShredAllItems = reinterpret_cast<ShredAllItemsFunction>(dlsym(module, "ShredAllItems"));
  exports->UpdateIcon = reinterpret_cast<UpdateIconFunction>(dlsym(module, "UpdateIcon"));
  exports->ShowEmberboxProps = reinterpret_cast<ShowEmberboxPropsFunction>(dlsym(module, "ShowEmberboxProps"));
  exports->DllRegisterServer = reinterpret_cast<DllRegisterServerFunction>(dlsym(module, "DllRegisterServer"));
  exports->DllUnregisterServer = reinterpret_cast<DllRegisterServerFunction>(dlsym(module, "DllUnregisterServer"));
  if (!exports->ExtPreparateData || !exports->ShredAllItems || !exports->UpdateIcon || !exports->ShowEmberboxProps ||
      !exports->DllRegisterServer ||
      !exports->DllUnregisterServer) {
    *error = "Emberbox.so lacks one of its exports";
    return false;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(exports->UpdateIcon), &info) && info.dli_fname) {
    char full[PATH_MAX];
    exports->path = realpath(info.dli_fname, full) ? full : info.dli_fname;
  }
  return true;  // the library stays loaded for the life of the program
}

void LoadModuleForIcon() {
  static const bool loaded = [] {
    ModuleExports module;
    std::string ignored;
    return LoadModule(&module, &ignored);
  }();
  (void)loaded;
}

}  // namespace emberbox::cli
