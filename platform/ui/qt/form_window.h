// A form of the window library as a Qt dialog: each control a widget at its place (scaled to the
// font the dialog is drawn in, so that captions fit), kept in step with the form both ways: a change
// to a control is drawn at once (Update), and a person's clicks, ticks and slides reach the control
// (Click, SetChecked, SetPosition), which may end a modal showing; the focus entering the window from
// outside activates the form (Form::Activate). Sliders move by their line and page steps (arrow keys,
// Page Up and Page Down). List views are ListViewWidgets;
// the timers of the form run as QTimers while it is shown and enabled; a right click on the form's
// background opens its pop-up menu.
//
// A hosted form (Form::host_window) is drawn inside a host widget as its child, in the host's pixels:
// it fills the host and follows its size (and the form's own place, kBounds), and a control that
// covers all the others from the top left corner (a list aligned to the client area) stretches with it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <map>

#include "platform/ui/control.h"

class QTimer;

namespace emberbox::platform::ui::qt {

class FormWindow : public QDialog {
 public:
  explicit FormWindow(Form& form, QWidget* parent = nullptr);
  // A hosted form, drawn inside `host`.
  FormWindow(Form& form, QWidget* host, bool hosted);
  // Stops hearing the application's focus changes first: the widget's own teardown moves the focus,
  // and that change must not reach a window that is no longer whole.
  ~FormWindow() override;

  bool hosted() const { return hosted_; }
  // Cuts the window off from its form, which may go before the window does (deleteLater): nothing
  // it draws or is clicked reaches the form any more.
  void Detach();

  Form& form() { return form_; }
  // The widget that shows `control`; null for one with no widget (a timer, a menu).
  QWidget* WidgetOf(const Control& control) const;
  // Draws a change of `control`.
  void Update(Control& control, Property property);

  // How much larger than their declared sizes the controls are drawn.
  double scale() const { return scale_; }

 protected:
  void reject() override;  // Escape and the window's close button
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddChildren(Control& parent, QWidget* on);
  QWidget* Make(Control& control, QWidget* on);
  void Place(Control& control, QWidget* widget);
  void Clicked(Control& control);
  int Scaled(int value) const;
  void StartTimers(Control& parent);
  void WatchActivation();
  void FillHost();

  Form& form_;
  std::map<const Control*, QWidget*> widgets_;
  std::map<const Control*, QTimer*> timers_;
  double scale_ = 1.0;
  bool updating_ = false;  // a change drawn from the form is not handed back to it
  bool hosted_ = false;
  bool detached_ = false;
  QPointer<QWidget> host_;
  QMetaObject::Connection activation_;
};

}  // namespace emberbox::platform::ui::qt
