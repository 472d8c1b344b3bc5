// The options window's plugin, OptionsWindow.so: the one part of the command line that needs Qt, loaded
// only by `emberbox options --window` (options_window_loader.cc), so that no other command pays for
// loading Qt.
#include "cli/options_window.h"

#include "platform/ui/qt/qt_session.h"

extern "C" __attribute__((visibility("default"))) int EmberboxShowOptionsWindow(
    const emberbox::cli::ModuleExports* module, std::string* error) {
  auto session = emberbox::platform::ui::qt::QtSession::Start(error);
  if (!session) return 0;
  return module->ShowEmberboxProps(nullptr);
}
