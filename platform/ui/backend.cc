#include "platform/ui/backend.h"

#include <atomic>

#include "platform/base/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/windows/windows.h"

namespace emberbox::platform::ui {

namespace {

// With no backend installed: questions get their default answer, modal forms are cancelled, nothing
// is shown.
class SilentBackend : public Backend {
 public:
  int MessageBox(const MessageBoxRequest& request) override { return request.default_answer; }
  void FormShown(Form&) override {}
  void FormHidden(Form&) override {}
  void RunModal(Form& form) override { form.SetModalResult(mrCancel); }
  void ControlChanged(Control&, Property) override {}
  HWND PublishDialog(const std::string&) override { return nullptr; }  // nothing is shown
};

std::unique_ptr<Backend>& Installed() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

std::atomic<Cursor> screen_cursor{Cursor::kDefault};

}  // namespace

std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend) {
  // The platform's own error messages (a failed file operation) are message boxes while a backend
  // shows things; without one they go to stderr.
  if (backend) {
    SetErrorReporter([](const std::string& caption, const std::string& text) {
      MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    });
  } else {
    SetErrorReporter({});
  }
  std::swap(Installed(), backend);
  return backend;
}

Backend& CurrentBackend() {
  static SilentBackend silent;
  Backend* backend = Installed().get();
  return backend ? *backend : silent;
}

void SetScreenCursor(Cursor cursor) {
  screen_cursor = cursor;
  CurrentBackend().SetCursor(cursor);
}

Cursor ScreenCursor() { return screen_cursor; }

void ProcessMessages() { CurrentBackend().ProcessMessages(); }

HWND Backend::PublishDialog(const std::string& title) {
  // A question is open whether or not anything answers the window's messages.
  return CreateTopLevelWindow(kDialogClass, title, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

HWND PublishDialog(const std::string& title) { return CurrentBackend().PublishDialog(title); }

namespace {

// Asks the current backend with the box published while it asks.
int AskPublished(const MessageBoxRequest& request) {
  HWND published = PublishDialog(request.caption);
  const int answer = CurrentBackend().MessageBox(request);
  if (published) DestroyWindow(published);
  return answer;
}

}  // namespace

int DefaultAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},          // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},  // MB_OKCANCEL
      {3, 4, 5},                   // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},     // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},         // MB_YESNO
      {4, IDCANCEL, IDCANCEL},     // MB_RETRYCANCEL
  };
  UINT buttons = type & 0xF;
  UINT which = (type >> 8) & 0xF;
  if (buttons > 5) buttons = 0;
  if (which > 2) which = 0;
  return kButtons[buttons][which];
}

int MessageBoxWithDetail(HWND, LPCSTR text, const std::string& detail, LPCSTR caption, UINT type) {
  MessageBoxRequest request{caption ? caption : "Error", text ? text : "", type, DefaultAnswer(type), detail};
  return AskPublished(request);
}

}  // namespace emberbox::platform::ui

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace emberbox::platform::ui;
  MessageBoxRequest request{caption ? caption : "Error", text ? text : "", type, DefaultAnswer(type), {}};
  return AskPublished(request);
}
