// The shell's Send To: the links in the user's Send To folder, and sending a selection through one,
// which drops the selection on the link's target. A link's target is an item ID list; on this
// platform the targets that can be sent to are the desktop's items (the bin's icon among them).
//
// The Send To folder is the value "SendTo" of the user's Shell Folders key (a Windows path). Used on
// one thread, which has COM initialised.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/desktop_drop.h"

namespace emberbox::platform {

struct SendToLink {
  std::string name;  // the file name without ".lnk", as the menu shows it
  std::string path;  // the link's Windows path
};

// The Send To folder's Windows path; "" when the user has none.
std::string SendToFolder();

// The links ("*.lnk") of the Send To folder, by name ignoring case.
std::vector<SendToLink> SendToLinks();

// Sends `paths` (Windows paths) through the link at `link` (a Windows path): loads it with the shell
// link object, finds its target on the desktop and drops the paths there. The drop's outcome; its
// result is the first failure on the way (a link that cannot be read, a target not on the desktop:
// E_FAIL with the reason in `error`).
DropOutcome SendThroughLink(const std::string& link, const std::vector<std::string>& paths, std::string* error);

}  // namespace emberbox::platform
