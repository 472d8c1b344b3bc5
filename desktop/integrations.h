// The bin in the Linux desktop of the current user, switched on and off as one: "Send to Emberbox" in
// the file managers (a Nautilus script, a Dolphin service menu, a Thunar custom action), the bin's
// application entry, the bin on the user's desktop (a launcher whose icon follows the bin,
// bin_launcher.h) with its two pictures where the icon theme lacks them, and the bin's panel icon at
// login. Each runs this very program: the menus `send --terminal` on the selection, so that a send
// that has a question to ask (items on drives without a bin are shredded) asks it in a terminal
// window; the launcher and the panel icon the explorer beside it.
//
// What is written is known again by its mark (desktop_menus.h) or, in Thunar's shared file, by its
// unique id: `off` removes only that, a file of the same name that is not ours is left alone and
// reported (by `on` and `off` alike: either way the menu entry it makes stays), and `on` twice installs
// once. Every file is written to a temporary file beside it and renamed into place. A link at a file's
// place (a managed dotfile) is the user's: `on` writes through it, `off` removes what `on` wrote there,
// the file it leads to, and both leave the link itself as it is.
//
// Runs on the caller's thread.
#pragma once

#include <string>
#include <vector>

namespace emberbox::desktop {

enum class IntegrationMode { kOn, kOff, kStatus };
enum class IntegrationState { kInstalled, kMissing, kForeign, kBroken };

// What became of one integration.
struct IntegrationResult {
  std::string what;  // "Nautilus script", ...
  std::string path;
  IntegrationState state = IntegrationState::kMissing;  // as found before `on` or `off`, or now for status
  std::string detail;  // why it is foreign, broken or out of date; "" when it is as `on` writes it
  bool failed = false;  // `on` or `off` could not do its part; `error` says why
  std::string error;
  std::string note;  // something done but not all the way (a launcher not marked trusted)
};

struct IntegrationRequest {
  IntegrationMode mode = IntegrationMode::kStatus;
  bool tray = false;    // with kOn: also the panel icon at login (kOff removes it in any case)
  std::string library;  // the bin's library, whose icon resources are the launcher's pictures; "" for none
};

// Switches the integrations on or off, or tells them, in a fixed order. False, with the reason, only
// when none can be made (this program's path holds a control character); each one's own failure is in
// its result.
bool RunIntegrations(const IntegrationRequest& request, std::vector<IntegrationResult>* results, std::string* error);

}  // namespace emberbox::desktop
