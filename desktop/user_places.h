// Where the user's desktop keeps its files (the XDG base directories), and this program's own path,
// which the desktop's entries run.
//
// Thread-safe: every call reads the environment anew.
#pragma once

#include <string>

namespace emberbox::desktop {

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their defaults below $HOME (~/.local/share, ~/.config). A
// value that is not an absolute path is ignored, as the base-directory rules say.
std::string DataHome();
std::string ConfigHome();

// The real path of this program, as the kernel knows it; "emberbox" when it cannot be read.
std::string ThisProgram();

// True when something, a dangling link included, has the name `path`.
bool Exists(const std::string& path);

}  // namespace emberbox::desktop
