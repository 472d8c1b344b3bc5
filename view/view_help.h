// The view's help command: the host suite's help file, in the folder its registry value TWPath names,
// opened at the topic on securely deleting files and folders.
#pragma once

#include <optional>
#include <string>

#include "platform/base/windef.h"

namespace emberbox::view {

inline constexpr char kHostSuiteKey[] = "SOFTWARE\\vantrel\\Tunewright\\";
inline constexpr char kHelpFileName[] = "Tunewright.hlp";
inline constexpr char kHelpTopic[] = "Securely_deleting_files_and_folders";

// TWPath followed directly by "Tunewright.hlp" (TWPath ends with a backslash); nullopt when the value
// is not there or holds no string. Opening the host suite's key under HKEY_CURRENT_USER creates it when it is missing.
std::optional<std::string> HostHelpFile();

// Shows the help topic when the host names its help file (a missing file is the help viewer's to
// report); nothing at all when it names none.
void ShowHelp(HWND owner);

}  // namespace emberbox::view
