// The two shell integrations behind the options InsertContext and InsertSendTo: the "Send to
// Emberbox" entry on the context menu of files and folders, and the shortcut to the bin in the user's
// Send To folder. Each takes on or off; switching off what is not there is silent. Neither reads or
// writes the options themselves. Run on a thread that has COM initialised.
#pragma once

#include <string>

namespace emberbox::settings {

// Installs or removes the file and folder context-menu handler: the handler keys of all files ("*") and
// all folders ("Folder") under HKEY_CLASSES_ROOT, naming the handler's class. Off deletes them silently.
// False, with "Error creating system registry entry", when a key cannot be written.
bool SwitchFileMenuHandler(bool on, std::string* error);

// Creates or deletes the Send To shortcut ("Emberbox.lnk" in the user's Send To folder). Off deletes it
// silently. On fails, with the error's text, while shell links cannot be written.
bool SwitchSendToShortcut(bool on, std::string* error);

}  // namespace emberbox::settings
