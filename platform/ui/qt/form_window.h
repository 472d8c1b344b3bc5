// A form of the window library as a Qt dialog: each control a widget at its place (scaled to the
// font the dialog is drawn in, so that captions fit), kept in step with the form both ways: a change
// to a control is drawn at once (Update), and a person's clicks, ticks and slides reach the control
// (Click, SetChecked, SetPosition), which may end a modal showing.
#pragma once

#include <QDialog>
#include <map>

#include "platform/ui/control.h"

namespace emberbox::platform::ui::qt {

class FormWindow : public QDialog {
 public:
  explicit FormWindow(Form& form, QWidget* parent = nullptr);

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

 private:
  void AddChildren(Control& parent, QWidget* on);
  QWidget* Make(Control& control, QWidget* on);
  void Place(Control& control, QWidget* widget);
  void Clicked(Control& control);
  int Scaled(int value) const;

  Form& form_;
  std::map<const Control*, QWidget*> widgets_;
  double scale_ = 1.0;
  bool updating_ = false;  // a change drawn from the form is not handed back to it
};

}  // namespace emberbox::platform::ui::qt
