// Real windows for a program that is no Qt application of its own (the command line): a session
// starts Qt, serves the process's windows from its event loop and installs the Qt backend, so that the
// forms shown meanwhile are windows on the person's display. No Qt type appears here.
//
// Qt ends the process when it cannot reach a display, so a session is only started when one is named
// (DISPLAY for X11, WAYLAND_DISPLAY, or QT_QPA_PLATFORM: offscreen for tests) and, for X11, its server
// answers. One session at a time, on the thread that shows the forms.
#pragma once

#include <memory>
#include <string>

namespace emberbox::platform::ui::qt {

class QtSession {
 public:
  // A running session; null, with the reason, when no display is named or the X server named does not
  // answer.
  static std::unique_ptr<QtSession> Start(std::string* error);
  // Puts back the backend the session replaced and ends Qt.
  ~QtSession();
  QtSession(const QtSession&) = delete;
  QtSession& operator=(const QtSession&) = delete;

 private:
  struct State;
  explicit QtSession(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace emberbox::platform::ui::qt
