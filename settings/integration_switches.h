// The two shell integrations behind the options InsertContext and InsertSendTo: the "Send to
// Emberbox" entry on the context menu of files and folders, and the shortcut to the bin in the user's
// Send To folder. Each takes on or off; switching off what is not there is silent. Neither reads or
// writes the options themselves. Run on a thread that has COM initialised.
#pragma once

#include <string>

namespace emberbox::settings {

// Installs or removes the file and folder context-menu handler. False, with the error's text, when a
// key cannot be written.
bool SwitchFileMenuHandler(bool on, std::string* error);

// Creates or deletes the Send To shortcut. False, with the error's text, when the shell link object
// cannot be made.
bool SwitchSendToShortcut(bool on, std::string* error);

}  // namespace emberbox::settings
