#include "cli/options_window.h"

#include "platform/ui/qt/qt_session.h"

namespace emberbox::cli {

int ShowOptionsWindow(const ModuleExports& module, std::string* error) {
  auto session = platform::ui::qt::QtSession::Start(error);
  if (!session) return 0;
  return module.ShowEmberboxProps(nullptr);
}

}  // namespace emberbox::cli
