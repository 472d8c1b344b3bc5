// What the explorer asks of the bin's library (Emberbox.so, loaded by name as every host loads it):
// the registration an installer would have made. Sends go through the shell's objects (context_menu.h,
// shell_hooks.h), as the file manager's do.
#pragma once

#include <string>
#include <vector>

namespace emberbox::explorer {

// True when the bin's class is registered with the shell.
bool IsModuleRegistered();

// Registers the library with the shell (its DllRegisterServer) when it is not registered yet, or when
// the library registered no longer exists. Returns what to tell the person once: "" when a library
// that exists was registered already; a message when it was registered now or could not be.
std::string RegisterModuleOnFirstStart();

}  // namespace emberbox::explorer
