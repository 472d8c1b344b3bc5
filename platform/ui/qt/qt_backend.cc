/*
 * Implements the window library's backend with Qt: message boxes, forms shown modelessly, modally
 * or inside a host widget, pop-up menus, the wait cursor and list hit tests. A process-wide map
 * ties window handles to the widgets that draw them; HostWidget walks up a window's parents
 * through it, and the window origin source reads positions from it. Each open form has one Shown
 * entry in shown_, holding its FormWindow and, for a modeless unhosted form, the handle of a
 * machine window that publishes it. Open must run before a form is shown or run modally, and Close
 * undoes both parts.
 */
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_drag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/files/host_names.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt/key_state.h"
#include "platform/ui/qt/list_view_widget.h"
#include "platform/ui/qt/popup_menu.h"
#include "platform/ui/qt/window_serving.h"
#include "platform/windows/window_places.h"

namespace emberbox::platform::ui::qt {

namespace {

// Win32 texts break paragraphs with CR characters and name paths in their Windows form.
QString BoxText(const std::string& windows_text) {
  // The path is converted first, then CR LF pairs become one newline before lone CRs do, so
  // "a\r\nb" gives one line break, not two.
  QString text = QString::fromStdString(HostFormOfPath(windows_text));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The buttons of a message box of `type`, in order, with the answer each gives.
std::vector<std::pair<QMessageBox::StandardButton, int>> Buttons(UINT type) {
  // The low four bits pick the button set; any value not listed gets a lone OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon BoxIcon(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A function-local static, so it exists before any caller uses it; QPointer makes an entry read
// null once its widget is destroyed.
std::map<HWND, QPointer<QWidget>>& HostWidgets() {
  static std::map<HWND, QPointer<QWidget>> widgets;
  return widgets;
}

}  // namespace

void SetHostWidget(HWND window, QWidget* widget) {
  if (widget) {
    HostWidgets()[window] = widget;
  } else {
    HostWidgets().erase(window);
  }
}

QWidget* HostWidget(HWND window) {
  // A child window of a registered window is drawn in the same widget.
  for (HWND at = window; at; at = GetParent(at)) {
    auto it = HostWidgets().find(at);
    // The first registered ancestor answers, even when its widget is gone and the result is null.
    if (it != HostWidgets().end()) return it->second.data();
  }
  return nullptr;
}

namespace {

// A window's top left corner on the screen: that of the widget drawing it (or its nearest parent).
bool WidgetOrigin(HWND window, LONG* x, LONG* y) {
  QWidget* widget = HostWidget(window);
  if (!widget) return false;
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  *x = origin.x();
  *y = origin.y();
  return true;
}

}  // namespace

// The origin source lets window positions follow the widgets registered with SetHostWidget.
QtBackend::QtBackend() {
  InstallQtKeyState();
  InstallQtDragBackend();
  SetWindowOriginSource(WidgetOrigin);
}

QtBackend::~QtBackend() {
  RemoveQtDragBackend();
  for (auto& [form, shown] : shown_) {
    // Detaching first keeps the window from reaching back into its form while the machine window
    // and the widget are torn down.
    if (shown.window) shown.window->Detach();
    if (shown.handle) DestroyWindow(shown.handle);
    delete shown.window.data();
  }
  // Pops the wait cursor this backend pushed, so none is left behind.
  if (hour_glass_) QApplication::restoreOverrideCursor();
  SetWindowOriginSource(nullptr);
}

int QtBackend::MessageBox(const MessageBoxRequest& request) {
  QMessageBox box(BoxIcon(request.type), QString::fromStdString(request.caption), BoxText(request.text),
                  QMessageBox::NoButton);
  // What the question cannot promise shows apart from it, under a warning sign.
  if (!request.detail.empty()) {
    box.setInformativeText(BoxText(request.detail));
    box.setIcon(QMessageBox::Warning);
  }
  std::map<QAbstractButton*, int> answers;
  const auto buttons = Buttons(request.type);
  QAbstractButton* escape = nullptr;
  for (const auto& [button, answer] : buttons) {
    QPushButton* made = box.addButton(button);
    answers[made] = answer;
    if (answer == request.default_answer) box.setDefaultButton(made);
    // Cancel always takes Escape; otherwise the first No does. Yes/No/Cancel gives Cancel, Yes/No
    // gives No.
    if (answer == IDCANCEL || (answer == IDNO && !escape)) escape = made;
  }
  // A box with only OK closes with Escape as OK.
  box.setEscapeButton(escape ? escape : answers.begin()->first);
  // A zero-delay timer fires after exec has started its loop and shown the box.
  if (on_dialog_shown) QTimer::singleShot(0, &box, [this, &box] { on_dialog_shown(box); });
  box.exec();
  auto it = answers.find(box.clickedButton());
  // A box closed without a recorded button, for example by the window manager, gives the caller's
  // default answer.
  return it == answers.end() ? request.default_answer : it->second;
}

void QtBackend::Open(Form& form) {
  Shown& shown = shown_[&form];
  // A hosted form is drawn inside the host widget and gets no handle, so no window of the machine
  // names it.
  if (QWidget* host = form.host_window() ? HostWidget(static_cast<HWND>(form.host_window())) : nullptr) {
    shown.window = new FormWindow(form, host, true);
    return;
  }
  // No parent: a window that goes while this one shows must not take it along.
  auto* window = new FormWindow(form);
  shown.window = window;
  // A modal form is published by the window library, as a dialog, while it runs.
  if (!form.modal()) {
    // The do-nothing procedure only keeps the window findable by its class and title while the
    // form shows.
    shown.handle = CreateQtWindow(form.name(), form.caption(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  }
}

HWND QtBackend::PublishDialog(const std::string& title) {
  return CreateQtWindow(kDialogClass, title, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

void QtBackend::FocusControl(Control& control) {
  Form* form = control.form();
  FormWindow* window = form ? WindowOf(*form) : nullptr;
  QWidget* widget = window ? window->WidgetOf(control) : nullptr;
  // A list view's focus is that of the view drawing its current style.
  if (auto* list = dynamic_cast<ListViewWidget*>(widget)) widget = &list->current();
  if (widget) widget->setFocus(Qt::OtherFocusReason);
}

void QtBackend::Close(Form& form) {
  auto it = shown_.find(&form);
  if (it == shown_.end()) return;
  if (it->second.handle) DestroyWindow(it->second.handle);
  if (FormWindow* window = it->second.window) {
    window->Detach();
    window->hide();
    // deleteLater waits for the event loop, so code still running in this window's handlers does
    // not touch a deleted object.
    window->deleteLater();
  }
  shown_.erase(it);
}

void QtBackend::FormShown(Form& form) {
  Open(form);
  FormWindow* window = WindowOf(form);
  window->setModal(false);
  window->show();
  // A hosted form is part of its host, so it is neither raised nor handed to the dialog hook.
  if (window->hosted()) return;
  window->raise();
  if (on_dialog_shown) on_dialog_shown(*window);
}

void QtBackend::FormHidden(Form& form) { Close(form); }

void QtBackend::RunModal(Form& form) {
  Open(form);
  FormWindow* window = WindowOf(form);
  if (on_dialog_shown) QTimer::singleShot(0, window, [this, window] { on_dialog_shown(*window); });
  window->exec();
  // Closing the window without a result counts as Cancel.
  if (form.result() == mrNone) form.SetModalResult(mrCancel);
  Close(form);
}

void QtBackend::ControlChanged(Control& control, Property property) {
  Form* form = control.form();
  if (!form) return;
  if (FormWindow* window = WindowOf(*form)) window->Update(control, property);
}

// Handles pending events for at most 50 milliseconds, then returns to the caller's work.
void QtBackend::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

void QtBackend::SetCursor(Cursor cursor) {
  const bool wanted = cursor == Cursor::kHourGlass;
  // setOverrideCursor stacks, so repeated requests for the same cursor must not push or pop again.
  if (wanted == hour_glass_) return;
  hour_glass_ = wanted;
  if (wanted) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

Control* QtBackend::TrackPopupMenu(Control& menu, int x, int y) { return TrackPopupControl(menu, QPoint(x, y)); }

int QtBackend::ListItemAt(ListView& list, int x, int y) {
  Form* form = list.form();
  FormWindow* window = form ? WindowOf(*form) : nullptr;
  auto* widget = window ? dynamic_cast<ListViewWidget*>(window->WidgetOf(list)) : nullptr;
  // -1 when the form is not shown or the control is not drawn as a list view.
  return widget ? widget->RowAt(x, y) : -1;
}

FormWindow* QtBackend::WindowOf(const Form& form) const {
  auto it = shown_.find(&form);
  // data() is null once the window has been destroyed, though the entry remains.
  return it == shown_.end() ? nullptr : it->second.window.data();
}

}  // namespace emberbox::platform::ui::qt
