/*
 * Keeps a process-wide map from a module's canonical path and resource number to its form layout.
 * Modules' declarations fill and empty the map as they load and unload, and lookups go by module
 * handle and integer resource name. Both registration and lookup pass paths through realpath, so
 * the two sides meet at one key. A mutex guards the map.
 */
#include "platform/ui/dialog_template.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace emberbox::platform::ui {

namespace {

struct Templates {
  std::mutex mutex;
  std::map<std::pair<std::string, WORD>, const FormLayout*> by_module;
};

Templates& TheTemplates() {
  static Templates* templates = new Templates;  // used by modules' static destructors, so never destroyed
  return *templates;
}

}  // namespace

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return "";
  char full[PATH_MAX];
  // When realpath fails, the file name dladdr reported is used as it is.
  return realpath(info.dli_fname, full) ? full : info.dli_fname;
}

void RegisterDialogTemplate(const std::string& module_path, WORD id, const FormLayout* layout) {
  Templates& templates = TheTemplates();
  std::lock_guard lock(templates.mutex);
  if (layout) {
    // A second registration under the same path and number replaces the first.
    templates.by_module[{module_path, id}] = layout;
  } else {
    templates.by_module.erase({module_path, id});
  }
}

const FormLayout* FindDialogTemplate(HINSTANCE module, LPCSTR name) {
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  // Only integer resource names are looked up; zero, or a value above 0xFFFF such as a string
  // name's pointer, gives null.
  if (id == 0 || id > 0xFFFF) return nullptr;
  std::string path = ModulePath(module);
  char full[PATH_MAX];
  if (!path.empty() && realpath(path.c_str(), full)) path = full;
  Templates& templates = TheTemplates();
  std::lock_guard lock(templates.mutex);
  auto it = templates.by_module.find({path, static_cast<WORD>(id)});
  return it == templates.by_module.end() ? nullptr : it->second;
}

}  // namespace emberbox::platform::ui
