/*
 * Finds OptionsWindow.so through LibraryCandidates and calls its EmberboxShowOptionsWindow export,
 * so Qt is loaded only when the window is asked for. Candidates are tried in order until one loads
 * and has the export, and each failure adds a reason line to the error.
 */
#include <dlfcn.h>

#include "cli/options_window.h"

namespace emberbox::cli {

namespace {

using ShowFunction = int (*)(const ModuleExports*, std::string*);

}  // namespace

int ShowOptionsWindow(const ModuleExports& module, std::string* error) {
  // Loaded for the window alone, and kept for the life of the program.
  std::string reasons;
  for (const std::string& candidate : LibraryCandidates(kOptionsWindowLibrary)) {
    void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      reasons += std::string("\n  ") + dlerror();
      continue;
    }
    if (auto show = reinterpret_cast<ShowFunction>(dlsym(library, "EmberboxShowOptionsWindow"))) {
      return show(&module, error);
    }
    reasons += "\n  " + candidate + " lacks EmberboxShowOptionsWindow";
  }
  *error = std::string("cannot load ") + kOptionsWindowLibrary + ":" + reasons;
  return 0;
}

}  // namespace emberbox::cli
