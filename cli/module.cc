/*
 * Finds and loads Emberbox.so for the programs, and reports which copy is in use or registered.
 * LibraryCandidates builds the search list from this program's own folder, which it reads through
 * /proc/self/exe. ModuleCandidates narrows that list to $EMBERBOX_MODULE alone when the variable
 * is set. ModuleInUse and LoadModule walk the same list in the same order. LoadModuleForIcon runs
 * LoadModule at most once per process and keeps nothing but the loaded library.
 */
#include "cli/module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/com/com.h"
#include "platform/com/guid.h"
#include "store/class_ids.h"

#ifndef EMBERBOX_MODULE_FROM_PROGRAMS
#define EMBERBOX_MODULE_FROM_PROGRAMS "../lib/emberbox"
#endif

namespace emberbox::cli {

std::vector<std::string> LibraryCandidates(const std::string& file) {
  std::vector<std::string> candidates;
  char self[PATH_MAX];
  // readlink does not end its text with a NUL, so only its n bytes are used, and one byte of the
  // buffer is held back. When it fails (n is -1), only the bare name is offered.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string folder(self, static_cast<size_t>(n));
    // Cuts off the program's own file name, so /opt/x/bin/emberbox gives the folder /opt/x/bin.
    folder.erase(folder.find_last_of('/'));
    candidates.push_back(folder + "/../module/" + file);
    // The macro is a string literal joined at compile time; with the default value this reads
    // folder + "/../lib/emberbox/" + file.
    candidates.push_back(folder + "/" EMBERBOX_MODULE_FROM_PROGRAMS "/" + file);
    candidates.push_back(folder + "/" + file);
  }
  // With no slash in it, dlopen searches the library path for this name.
  candidates.push_back(file);
  return candidates;
}

std::vector<std::string> ModuleCandidates() {
  // A set variable replaces every other place, even when its file is missing, so the load then
  // fails instead of falling back.
  if (const char* chosen = std::getenv("EMBERBOX_MODULE")) return {chosen};
  return LibraryCandidates("Emberbox.so");
}

std::string ModuleInUse() {
  for (const std::string& candidate : ModuleCandidates()) {
    char full[PATH_MAX];
    struct stat st {};
    // A bare name is skipped because it is not a path on disk. The first candidate that is an
    // existing regular file is returned as its resolved real path.
    if (candidate.find('/') != std::string::npos && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        realpath(candidate.c_str(), full)) {
      return full;
    }
  }
  return "";
}

bool LoadModule(ModuleExports* exports, std::string* error) {
  void* module = nullptr;
  std::string reasons;
  for (const std::string& candidate : ModuleCandidates()) {
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved imports fails here
    // with a reason. RTLD_LOCAL keeps its symbols out of later lookups.
    module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) break;
    // dlerror is read right after the failure, and each candidate's reason goes on its own
    // indented line.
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
  // All six exports are required, and a single missing one fails the load.
  if (!exports->ExtPreparateData || !exports->ShredAllItems || !exports->UpdateIcon || !exports->ShowEmberboxProps ||
      !exports->DllRegisterServer ||
      !exports->DllUnregisterServer) {
    *error = "Emberbox.so lacks one of its exports";
    return false;
  }
  Dl_info info{};
  // dladdr names the file that holds the export, which for a bare name is whatever the library
  // path found. realpath makes it absolute when it can; otherwise the name is kept as the loader
  // gave it.
  if (dladdr(reinterpret_cast<void*>(exports->UpdateIcon), &info) && info.dli_fname) {
    char full[PATH_MAX];
    exports->path = realpath(info.dli_fname, full) ? full : info.dli_fname;
  }
  return true;  // the library stays loaded for the life of the program
}

bool FindRegisteredModule(RegisteredModule* registered) {
  const std::optional<GUID> bin = platform::GuidFromString(kEmberboxFolderClsid);
  // A class id that does not parse counts as not registered; otherwise the registry lookup's
  // HRESULT decides.
  return bin && SUCCEEDED(platform::GetInprocServer(*bin, &registered->value, &registered->host));
}

void LoadModuleForIcon() {
  // A function-local static runs the lambda once, so later calls do not load again. The exports
  // and the error message are thrown away.
  static const bool loaded = [] {
    ModuleExports module;
    std::string ignored;
    return LoadModule(&module, &ignored);
  }();
  (void)loaded;
}

}  // namespace emberbox::cli
