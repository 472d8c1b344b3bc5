// What the explorer asks of the bin's library (Emberbox.so, loaded by name as every host loads it):
// sending host files to the bin, and the registration an installer would have made.
#pragma once

#include <string>
#include <vector>

namespace emberbox::explorer {

// Sends host files and folders to the bin through the library's ExtPreparateData, which asks the
// send question and brings the icon up to date. Paths that cannot be sent (missing, outside every
// drive) are left out and each gets a line in `errors`. False when nothing was handed over.
bool SendToBin(const std::vector<std::string>& host_paths, std::vector<std::string>* errors);

// True when the bin's class is registered with the shell.
bool IsModuleRegistered();

// Registers the library with the shell (its DllRegisterServer) when it is not registered yet. Returns
// what to tell the person once: "" when it was registered already; a message when it was registered
// now or could not be.
std::string RegisterModuleOnFirstStart();

}  // namespace emberbox::explorer
