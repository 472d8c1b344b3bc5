// The user's systemd service manager, told of the units this program writes for the user. It is never
// started here: where none runs (no login session, a container, a test), the units take effect when
// it next starts, at the user's next login.
#pragma once

#include <string>
#include <vector>

namespace emberbox::desktop {

// True when the user's manager runs: its private socket is in $XDG_RUNTIME_DIR/systemd.
bool UserManagerRunning();

// Runs `systemctl --user ARGUMENTS...` and waits for it. True when it ends with status 0; else false
// with what it said on stderr (or why it could not run).
bool RunUserSystemctl(const std::vector<std::string>& arguments, std::string* error);

}  // namespace emberbox::desktop
