/*
 * Starts a QApplication for a process that has none, after checking that Qt will find a display,
 * since Qt ends the process when it cannot. Start checks the environment and, when Qt would pick
 * the X11 platform, probes the X server through libxcb. It refuses a second Qt instance, then
 * creates the application, serves windows from its loop and swaps in the Qt backend. The
 * destructor restores the old backend before destroying the application, the reverse of Start's
 * order.
 */
#include "platform/ui/qt/qt_session.h"

#include <dlfcn.h>

#include <QApplication>
#include <cstdlib>
#include <string_view>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/window_serving.h"

namespace emberbox::platform::ui::qt {

namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Whether the X server that Qt's X11 platform would use answers: Qt ends the process when it does not.
// The X client library is the one Qt's X11 platform loads; without it, Qt could not show windows on X.
bool XServerAnswers(const char* display) {
  // Loaded at run time, so the program needs no link to libxcb; if the library is absent, X counts
  // as unreachable.
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = false;
  if (connect && has_error && disconnect) {
    void* connection = connect(display, nullptr);
    // Only a connection that exists and reports no error counts as an answer.
    answers = connection && has_error(connection) == 0;
    if (connection) disconnect(connection);  // a failed connection is freed the same way
  }
  dlclose(xcb);
  return answers;
}

}  // namespace

struct QtSession::State {
  int argc = 1;
  // QApplication keeps references to argc and argv, so they live in State beside the application,
  // which is declared after them and so destroyed before them.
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
  const std::string_view platform = Named("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // X11 is assumed when QT_QPA_PLATFORM starts with "xcb", or when it is unset and no Wayland
  // display is named: "offscreen" skips the probe, and DISPLAY set alone triggers it.
  const bool x11 = platform.starts_with("xcb") || (platform.empty() && !Named("WAYLAND_DISPLAY"));
  if (x11 && !XServerAnswers(std::getenv("DISPLAY"))) {
    *error = std::string("cannot connect to the display ") + (Named("DISPLAY") ? std::getenv("DISPLAY") : "(none)");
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
  // The old backend goes back first, so nothing reaches the Qt backend once the application is
  // gone.
  SetBackend(std::move(state_->replaced));
  state_->application.reset();
}

}  // namespace emberbox::platform::ui::qt
