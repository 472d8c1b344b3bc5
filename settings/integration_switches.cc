#include "settings/integration_switches.h"

namespace emberbox::settings {

// The handler class and the shell link come with the module; until then both switches have nothing
// to install and succeed without doing anything.
bool SwitchFileMenuHandler(bool on, std::string* error) {
  (void)on, (void)error;
  return true;
}

bool SwitchSendToShortcut(bool on, std::string* error) {
  (void)on, (void)error;
  return true;
}

}  // namespace emberbox::settings
