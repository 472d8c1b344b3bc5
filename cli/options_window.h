// emberbox options --window: the options window of the loaded library, on the person's display.
#pragma once

#include <string>

#include "cli/module.h"

namespace emberbox::cli {

// Shows the window through the library's ShowEmberboxProps export and returns its modal result (1 OK,
// 2 Cancel); 0, with the reason, when no window can be shown (no display, or a build without Qt).
int ShowOptionsWindow(const ModuleExports& module, std::string* error);

// The library that holds the window where Qt is built (found as LibraryCandidates finds it): only the
// window's command loads it, so the others never load Qt.
inline constexpr char kOptionsWindowLibrary[] = "OptionsWindow.so";

}  // namespace emberbox::cli
