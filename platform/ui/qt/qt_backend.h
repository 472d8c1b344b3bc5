// The Qt backend: message boxes and forms as real Qt windows, for a process that has a QApplication.
//
// A modal form or message box runs a nested event loop until it is answered, so the process's other
// windows stay alive meanwhile (they repaint, and other processes' messages are served); a modeless
// form (the progress window) is a window of its own, and ProcessMessages lets the event loop handle
// what is pending while the caller works. Each shown form is also a top-level window of the machine
// (windows.h), its class the form's name and its title its caption, so other processes find it. While a
// Qt backend exists, DoDragDrop runs real drags of the toolkit (qt_drag.h).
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

}  // namespace emberbox::platform::ui::qt
