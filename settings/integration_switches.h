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

// Creates or deletes the Send To shortcut: "Emberbox.lnk" in the user's Send To folder (the value
// "SendTo" of the Shell Folders key; C:\WINDOWS\SENDTO when the key is missing), a shell link to the
// bin's desktop item described as "vantrel Technologies File Emberbox". On replaces a shortcut that is
// there; while the bin is not on the desktop it does nothing, and a shortcut that cannot be saved is
// no error either. False, with the error's text, only when the shell link object cannot be had. Off
// deletes the shortcut silently.
bool SwitchSendToShortcut(bool on, std::string* error);

}  // namespace emberbox::settings
