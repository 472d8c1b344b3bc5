#include "platform/ui/qt/qt_session.h"

#include <QApplication>
#include <cstdlib>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"

namespace emberbox::platform::ui::qt {

namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

struct QtSession::State {
  int argc = 1;
  char name[9] = "emberbox";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> application;
  std::unique_ptr<Backend> replaced;
};

std::unique_ptr<QtSession> QtSession::Start(std::string* error) {
  if (!Named("QT_QPA_PLATFORM") && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) {
    *error = "no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (QCoreApplication::instance()) {
    *error = "Qt is running already";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->application = std::make_unique<QApplication>(state->argc, state->argv);
  QApplication::setApplicationName(QStringLiteral("Emberbox"));
  ServeWindowsFromQt();
  state->replaced = SetBackend(std::make_unique<QtBackend>());
  return std::unique_ptr<QtSession>(new QtSession(std::move(state)));
}

QtSession::QtSession(std::unique_ptr<State> state) : state_(std::move(state)) {}

QtSession::~QtSession() {
  SetBackend(std::move(state_->replaced));
  state_->application.reset();
}

}  // namespace emberbox::platform::ui::qt
