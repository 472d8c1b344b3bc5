// Emberbox.so as the programs use it: loaded by name, as the host suite loads it, and called through
// its exports; and the one the shell has registered.
#pragma once

#include <string>
#include <vector>

#include "module/emberbox.h"

namespace emberbox::cli {

struct ModuleExports {
  ExtPreparateDataFunction ExtPreparateData = nullptr;
  ShredAllItemsFunction ShredAllItems = nullptr;
  UpdateIconFunction UpdateIcon = nullptr;
  ShowEmberboxPropsFunction ShowEmberboxProps = nullptr;
  DllRegisterServerFunction DllRegisterServer = nullptr;
  DllRegisterServerFunction DllUnregisterServer = nullptr;
  std::string path;  // the file loaded, as the loader names it
};

// Where the library is looked for, in this order: $EMBERBOX_MODULE alone when it is set; else the
// build tree's (../module/Emberbox.so beside this program's folder), the installed one
// (../lib/emberbox/Emberbox.so, or wherever the install put it relative to the programs), the one
// beside the program, and last the name alone, for the library path.
std::vector<std::string> ModuleCandidates();

// The same places for library `file` of the programs' own: the build tree's module folder, the
// installed library folder, beside the program, and the name alone.
std::vector<std::string> LibraryCandidates(const std::string& file);

// The library the programs use: the first of the candidates that exists, by its real path; "" when
// none does.
std::string ModuleInUse();

// Loads the library from the first candidate that loads. False with the reasons of each.
bool LoadModule(ModuleExports* exports, std::string* error);

// The library the shell has registered for the bin's class (its InprocServer32), as written, and
// whether its file exists. False when the bin's class is not registered.
struct RegisteredModule {
  std::string value;  // as the registry holds it
  std::string host;   // the existing file it names; "" when there is none
};
bool FindRegisteredModule(RegisteredModule* registered);

// Loads the library into this process, once, for a command that changes the bin with the system's own
// code (restore, shred): the bin icon's update that ends such a change takes the icon from the library
// already loaded, and without it stops before the desktop, the open windows and the desktop launcher
// are told. Quiet when the library cannot be loaded: the change itself does not need it.
void LoadModuleForIcon();

}  // namespace emberbox::cli
