// The user's desktop folder, found as xdg-user-dir DESKTOP finds it: XDG_DESKTOP_DIR as the file
// $XDG_CONFIG_HOME/user-dirs.dirs sets it (the file xdg-user-dirs-update keeps, its values "$HOME/..."
// or absolute, in double quotes with \ escapes), else as the environment sets it, else $HOME/Desktop.
//
// Thread-safe: every call reads the environment and the file anew.
#pragma once

#include <string>
#include <string_view>

namespace emberbox::desktop {

// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with $HOME put in; "" when the
// text sets none (or sets it to something that is neither "$HOME/..." nor an absolute path).
std::string DesktopDirOf(std::string_view user_dirs, const std::string& home);

// The desktop folder, with no trailing slash. "" when it is the home folder itself, as
// xdg-user-dirs sets it for a user who wants no desktop: nothing belongs on such a desktop.
std::string UserDesktopFolder();

}  // namespace emberbox::desktop
