// The Qt backend: message boxes and forms as real Qt windows, for a process that has a QApplication.
//
// A modal form or message box runs a nested event loop until it is answered, so the process's other
// windows stay alive meanwhile (they repaint, and other processes' messages are served); a modeless
// form (the progress window) is a window of its own, and ProcessMessages lets the event loop handle
// what is pending while the caller works. A message box or modal form is, while it is up, a window of
// the machine of the standard dialog class (backend.h); a modeless form is one of its own, its class
// the form's name and its title its caption; the event loop serves both, so other processes find them.
//
// A hosted form (Form::SetHostWindow) is no window of its own and none of the machine: it is drawn
// inside the widget registered for its host window (SetHostWidget), filling it. Pop-up menus are Qt
// menus (popup_menu.h); the timers of shown forms run on the event loop. While the backend is
// installed, GetKeyState reads the keyboard through Qt (key_state.h), and DoDragDrop runs real drags of
// the toolkit (qt_drag.h).
#pragma once

#include <QPointer>
#include <functional>
#include <map>

#include "platform/ui/backend.h"
#include "platform/ui/qt/form_window.h"

namespace emberbox::platform::ui::qt {

class QtBackend : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  int MessageBox(const MessageBoxRequest& request) override;
  void FormShown(Form& form) override;
  void FormHidden(Form& form) override;
  void RunModal(Form& form) override;
  void ControlChanged(Control& control, Property property) override;
  void ProcessMessages() override;
  void SetCursor(Cursor cursor) override;
  void FocusControl(Control& control) override;
  HWND PublishDialog(const std::string& title) override;
  Control* TrackPopupMenu(Control& menu, int x, int y) override;
  int ListItemAt(ListView& list, int x, int y) override;

  // The window that shows `form` while it is shown; null otherwise.
  FormWindow* WindowOf(const Form& form) const;

  // Called with each dialog (a form's window or a message box) once it is shown, before it is run:
  // tests and the screenshot writer answer or picture it from here.
  std::function<void(QDialog&)> on_dialog_shown;

 private:
  struct Shown {
    QPointer<FormWindow> window;
    HWND handle = nullptr;
  };
  void Open(Form& form);
  void Close(Form& form);

  std::map<const Form*, Shown> shown_;
  bool hour_glass_ = false;
};

// Registers `widget` as the one that draws window `window` (a window of this process): forms hosted
// in the window, or in a child window of it, are drawn inside the widget, and MapWindowPoints places
// the window (and its children) where the widget is. A null widget forgets the window. A form hosted
// in a window with no widget is drawn as a window of its own.
void SetHostWidget(HWND window, QWidget* widget);
QWidget* HostWidget(HWND window);

}  // namespace emberbox::platform::ui::qt
