// The machine: the folder that holds this installation's state (registry, drive table, the user's
// Desktop and SendTo folders). Tests and benchmarks point EMBERBOX_HOME at a fresh temporary folder.
//
// Thread-safe: every call reads the environment anew.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::platform {

// EMBERBOX_HOME when set and not empty, else ${XDG_DATA_HOME:-$HOME/.local/share}/emberbox.
std::string MachineHome();

// MachineHome() + "/" + name.
std::string MachinePath(std::string_view name);

// The user's home folder: $HOME, or the password database's entry when HOME is unset.
std::string UserHome();

// Creates the machine folder and its parents when missing. False, with a message, when it cannot.
bool EnsureMachineHome(std::string* error);

}  // namespace emberbox::platform
