// Backends of the window library: what shows forms and message boxes to a person, or to a test.
//
// One backend serves the process at a time. The scripted backend (tests) answers from a script and
// records what was shown; the terminal backend (the command line) asks on the TTY and draws progress
// on stderr; a toolkit backend shows real windows. With none installed, questions get their default
// answer and nothing is shown. Used from the user-interface thread.
//
// Whatever the backend, a message box or a modal form that it shows is, while it is up, a top-level
// window of the machine (windows.h) of the standard dialog class "#32770" titled with its caption, as
// on Windows: any process can see that a question is open (FindWindowA(kDialogClass, ...)), as the bin
// view's tidy step after a drag does.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/control.h"
#include "platform/base/windef.h"

namespace emberbox::platform::ui {

// A message box as MessageBoxA is asked for it.
struct MessageBoxRequest {
  std::string caption;
  std::string text;  // paragraphs may be separated by CR characters, as Win32 texts are
  UINT type = 0;     // MB_* flags
  int default_answer = 0;  // IDYES, IDNO, IDOK...: what the default button answers
  // An extra paragraph a backend shows apart from the text, before the question (a toolkit as the
  // box's informative text); empty for a plain MessageBoxA. CR separates its lines.
  std::string detail;
};

enum class Cursor { kDefault, kHourGlass };

// The class of the windows that stand for message boxes and modal forms while they are shown.
inline constexpr char kDialogClass[] = "#32770";

class Backend {
 public:
  virtual ~Backend() = default;

  // Returns the button chosen (IDYES, IDNO, IDOK, IDCANCEL).
  virtual int MessageBox(const MessageBoxRequest& request) = 0;

  // A form is shown modeless, or hidden.
  virtual void FormShown(Form& form) = 0;
  virtual void FormHidden(Form& form) = 0;
  // A form is shown modal: the backend runs it until form.result() is set (or sets it itself).
  virtual void RunModal(Form& form) = 0;
  // A control of a shown form changed.
  virtual void ControlChanged(Control& control, Property property) = 0;

  // Shows pop-up menu `menu` (its menu item children) at screen point (x, y) and returns the item a
  // person chose; null when none was (the default: a backend that shows no menus).
  virtual Control* TrackPopupMenu(Control& /*menu*/, int /*x*/, int /*y*/) { return nullptr; }
  // The item of a shown list view at (x, y) in its coordinates; -1 for none (the default).
  virtual int ListItemAt(ListView& /*list*/, int /*x*/, int /*y*/) { return -1; }

  // Gives a control of a shown form the keyboard focus (the default: a backend with no focus).
  virtual void FocusControl(Control& /*control*/) {}

  // Lets pending window messages (paints, input) be handled.
  virtual void ProcessMessages() {}
  virtual void SetCursor(Cursor) {}

  // Makes the window of the machine that stands for a message box or modal form while it is shown
  // (class kDialogClass, title its caption); null when none is made. The default makes it with
  // CreateTopLevelWindow; a backend whose event loop serves the process's windows makes it so that the
  // loop serves it too.
  virtual HWND PublishDialog(const std::string& title);
};

// Installs `backend` (null: the silent default) and returns the one it replaces.
std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();

// The application-wide cursor.
void SetScreenCursor(Cursor cursor);
Cursor ScreenCursor();

// Lets pending window messages be handled.
void ProcessMessages();

// The window that stands for a message box or modal form titled `title` while it is shown, made by
// the current backend; null when none is made. The caller destroys it (DestroyWindow) when the
// question is answered.
HWND PublishDialog(const std::string& title);

}  // namespace emberbox::platform::ui
