// Emberbox.so as the command line uses it: loaded by name, as the host suite loads it, and called
// through its exports.
#pragma once

#include <string>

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

// Loads the library: $EMBERBOX_MODULE when set, else Emberbox.so beside this program's build folder
// (../module/) or beside the program, else by name from the library path. False with the reason.
bool LoadModule(ModuleExports* exports, std::string* error);

// Loads the library into this process, once, for a command that changes the bin with the system's own
// code (restore, shred): the bin icon's update that ends such a change takes the icon from the library
// already loaded, and without it stops before the desktop, the open windows and the desktop launcher
// are told. Quiet when the library cannot be loaded: the change itself does not need it.
void LoadModuleForIcon();

}  // namespace emberbox::cli
