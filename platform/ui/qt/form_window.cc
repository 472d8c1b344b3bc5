/*
 * Shows a Form as a Qt dialog, either as a top-level window scaled to the application's font or as
 * a plain child filling a host widget. AddChildren and Make build a widget for each control and
 * record it in widgets_; Update pushes a control's changed property to its widget, while Qt
 * signals go back into the control through Slide, SetChecked or Clicked. The updating_ flag,
 * raised while Update writes to a widget, keeps those writes from being echoed back as a person's
 * actions. Clicked closes a modal dialog once the form has a result. After Detach, timers stop,
 * updates are ignored and the widgets no longer report anything.
 */
#include "platform/ui/qt/form_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QResizeEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include "platform/ui/qt/list_view_widget.h"

#include "platform/files/host_names.h"
#include "platform/ui/qt/icons.h"

namespace emberbox::platform::ui::qt {

namespace {

// Captions name paths in their Windows form; a person here knows the host's names.
QString Text(const std::string& caption) { return QString::fromStdString(HostFormOfPath(caption)); }

// How much wider than drawn the captions of the auto-sized labels and of the check boxes in `control`'s
// subtree come out in the application's font: their declared widths are those of their captions as
// designed.
double WidestGrowth(const Control& control, const QFontMetricsF& metrics) {
  // Never below 1.0, so captions that fit never shrink the layout.
  double growth = 1.0;
  for (const auto& child : control.children()) {
    if (child->kind() == ControlKind::kLabel && child->auto_size && child->bounds.width > 0 &&
        child->font.pixel_height == 0 && !child->font.bold && !child->caption().empty()) {
      const QString text = QString::fromStdString(child->caption()).remove(QLatin1Char('&'));
      // A 60-wide label whose caption measures 72 pixels gives a growth of 1.2; ampersands are
      // removed first, since they mark mnemonics and are not drawn.
      growth = std::max(growth, metrics.horizontalAdvance(text) / child->bounds.width);
    }
    // A check box's caption beside its box, which is about a line high and a few pixels from it.
    if (child->kind() == ControlKind::kCheckBox && child->bounds.width > 0 && !child->caption().empty()) {
      const QString text = QString::fromStdString(child->caption()).remove(QLatin1Char('&'));
      // The box and its gap are counted as one line height plus 8 pixels beside the text.
      growth = std::max(growth, (metrics.horizontalAdvance(text) + metrics.height() + 8) / child->bounds.width);
    }
    growth = std::max(growth, WidestGrowth(*child, metrics));
  }
  return growth;
}

}  // namespace

// Rounds half up: with a scale of 1.5, 7 becomes 11.
int FormWindow::Scaled(int value) const { return static_cast<int>(value * scale_ + 0.5); }

void FormWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Only a hosted, attached form stretches a child.
  if (!hosted_ || detached_) return;
  // What covers all the form's controls (a list aligned to the client area) covers the form at any size.
  int right = 0, bottom = 0;
  for (const auto& child : form_.children()) {
    right = std::max(right, child->bounds.left + child->bounds.width);
    bottom = std::max(bottom, child->bounds.top + child->bounds.height);
  }
  for (const auto& child : form_.children()) {
    const Bounds& b = child->bounds;
    // A child counts only when it starts at the top-left corner and reaches both the rightmost and
    // the lowest edge of all the children; only such a child is stretched to the whole window.
    if (b.left > 0 || b.top > 0 || b.width <= 0 || b.height <= 0 || b.left + b.width < right ||
        b.top + b.height < bottom) {
      continue;
    }
    if (QWidget* widget = WidgetOf(*child)) widget->setGeometry(rect());
  }
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returns false so the host still handles its own resize.
  if (watched == host_ && event->type() == QEvent::Resize && !detached_) FillHost();
  return false;
}

void FormWindow::contextMenuEvent(QContextMenuEvent* event) {
  // popup_menu is a name; an empty one means the form has no context menu.
  if (detached_ || !*form_.popup_menu) return;
  Control* menu = form_.Find(form_.popup_menu);
  if (menu && menu->kind() == ControlKind::kPopupMenu) menu->Popup(event->globalPos().x(), event->globalPos().y());
}

FormWindow::FormWindow(Form& form, QWidget* parent) : QDialog(parent), form_(form) {
  // The layouts were drawn for a font 13 pixels high; captions must fit their places.
  const QFontMetricsF metrics(QApplication::font());
  // The scale is at least 1 and at most 2: a font 15.6 pixels high gives 1.2, unless a caption
  // needs more room.
  scale_ = std::min(2.0, std::max({1.0, metrics.height() / 13.0, WidestGrowth(form, metrics)}));
  setObjectName(QString::fromStdString(form.name()));
  setWindowTitle(Text(form.caption()));
  AddChildren(form, this);
  // A caption longer than its place was drawn for widens the window rather than being cut.
  const QRect used = childrenRect();
  const int width = Scaled(form.bounds.width), height = Scaled(form.bounds.height);
  // A caption that pushes children past the scaled size widens or heightens the window by a small
  // scaled margin instead of being cut.
  setFixedSize(used.right() >= width ? used.right() + Scaled(12) : width,
               used.bottom() >= height ? used.bottom() + Scaled(8) : height);
  StartTimers(form);
  WatchActivation();
}

// A hosted form takes its size from its host and not from a font scale.
FormWindow::FormWindow(Form& form, QWidget* host, bool hosted)
    : QDialog(host), form_(form), hosted_(hosted), host_(host) {
  // A dialog is a window whatever flags it is made with; a hosted one is made a plain child after.
  if (hosted) setWindowFlags(Qt::Widget);
  setObjectName(QString::fromStdString(form.name()));
  setWindowTitle(Text(form.caption()));
  AddChildren(form, this);
  StartTimers(form);
  WatchActivation();
  if (host) {
    host->installEventFilter(this);
    // Sized to the host at once; the event filter keeps it sized from then on.
    FillHost();
  }
}

// Disconnected here, so a focus change while the dialog and its children are torn down cannot
// reach a lambda that uses this object.
FormWindow::~FormWindow() { QObject::disconnect(activation_); }

void FormWindow::WatchActivation() {
  // The form becomes the active one when the focus enters it from outside.
  activation_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (detached_ || !now) return;
    // Only a move of focus from outside into the form activates it, not a move between its own
    // widgets.
    const bool inside = now == this || isAncestorOf(now);
    const bool was_inside = old && (old == this || isAncestorOf(old));
    if (inside && !was_inside) form_.Activate();
  });
}

void FormWindow::FillHost() {
  if (!host_) return;
  setGeometry(host_->rect());
}

void FormWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  // Left raised for good, so widget signals no longer reach the controls.
  updating_ = true;
  if (host_) host_->removeEventFilter(this);
  for (auto& [control, timer] : timers_) timer->stop();
  for (auto& [control, widget] : widgets_) {
    if (auto* list = dynamic_cast<ListViewWidget*>(widget)) list->Detach();
  }
}

void FormWindow::StartTimers(Control& parent) {
  for (const auto& child : parent.children()) {
    if (child->kind() == ControlKind::kTimer) {
      auto* timer = new QTimer(this);
      timer->setObjectName(QString::fromStdString(child->name()));
      // An interval of 0 or less becomes 1 millisecond.
      timer->setInterval(std::max(1, child->interval));
      Control* control = child.get();
      connect(timer, &QTimer::timeout, this, [this, control] {
        if (!detached_) control->Tick();
      });
      timers_[control] = timer;
      // A disabled timer is made but not started; Update starts it when the control is enabled.
      if (control->enabled()) timer->start();
    }
    StartTimers(*child);
  }
}

void FormWindow::AddChildren(Control& parent, QWidget* on) {
  for (const auto& child : parent.children()) {
    QWidget* widget = Make(*child, on);
    if (!widget) continue;
    widgets_[child.get()] = widget;
    QWidget* holder = widget;
    if (auto* tabs = qobject_cast<QTabWidget*>(on)) {
      // A child of a page control becomes a tab and is sized by the tab widget, not placed by its
      // bounds.
      tabs->addTab(widget, Text(child->caption()));
    } else {
      Place(*child, widget);
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(on)) {
      // A tab sheet is shown or hidden through its tab.
      tabs->setTabVisible(tabs->indexOf(widget), child->visible());
    } else {
      widget->setVisible(child->visible());
    }
    widget->setEnabled(child->enabled());
    AddChildren(*child, holder);
    // Applied after the tabs exist, so the current index names a real tab.
    if (child->kind() == ControlKind::kPageControl) Update(*child, Property::kPosition);
  }
}

QWidget* FormWindow::Make(Control& control, QWidget* on) {
  const QString name = QString::fromStdString(control.name());
  QWidget* widget = nullptr;
  switch (control.kind()) {
    case ControlKind::kPanel: {
      auto* frame = new QFrame(on);
      if (control.bevel_width > 0) frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
      widget = frame;
      break;
    }
    case ControlKind::kGroupBox: widget = new QGroupBox(on); break;
    case ControlKind::kImage: {
      auto* label = new QLabel(on);
      label->setAlignment(Qt::AlignCenter);
      widget = label;
      break;
    }
    case ControlKind::kLabel: {
      auto* label = new QLabel(on);
      label->setWordWrap(!control.auto_size);
      label->setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(on);
      button->setDefault(control.is_default);
      // Only the default button reacts to Enter.
      button->setAutoDefault(control.is_default);
      connect(button, &QPushButton::clicked, this, [this, &control] { Clicked(control); });
      widget = button;
      break;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(on);
      connect(box, &QCheckBox::toggled, this, [this, &control](bool checked) {
        // A change made by Update, such as BM_SETCHECK, is not reported as a click.
        if (updating_) return;
        control.SetChecked(checked);
        Clicked(control);
      });
      widget = box;
      break;
    }
    case ControlKind::kSlider: {
      auto* slider = new QSlider(Qt::Horizontal, on);
      slider->setTickPosition(QSlider::TicksBelow);
      slider->setTickInterval(1);  // a tick for every position, as a trackbar with automatic ticks has
      // The control's line step becomes the arrow-key step.
      slider->setSingleStep(control.line_step);  // the page step follows the range (Update)
      connect(slider, &QSlider::valueChanged, this, [this, &control](int value) {
        if (!updating_) control.Slide(value);
      });
      widget = slider;
      break;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new QProgressBar(on);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
    case ControlKind::kListView: widget = new ListViewWidget(AsListView(control), on); break;
    case ControlKind::kPageControl: {
      auto* tabs = new QTabWidget(on);
      connect(tabs, &QTabWidget::currentChanged, this, [this, &control, tabs](int index) {
        // Changes while the tab widget is not yet shown, such as those made as the tabs are added,
        // are not reported.
        if (!updating_ && index >= 0 && tabs->isVisible()) control.Slide(index);
      });
      widget = tabs;
      break;
    }
    case ControlKind::kTabSheet: widget = new QWidget(on); break;
    case ControlKind::kForm:
    case ControlKind::kTimer:
    case ControlKind::kPopupMenu:
    // These kinds have no widget; their controls are left out of widgets_.
    case ControlKind::kMenuItem: return nullptr;
  }
  widget->setObjectName(name);
  // Registered before the Update calls below, which find the widget through WidgetOf.
  widgets_[&control] = widget;
  for (Property property : {Property::kCaption, Property::kMin, Property::kMax, Property::kPosition,
                            Property::kChecked, Property::kPicture}) {
    Update(control, property);
  }
  if (control.font.bold || control.font.pixel_height > 0) {
    QFont font = widget->font();
    font.setBold(control.font.bold);
    // Pixel heights are scaled like the layout.
    if (control.font.pixel_height > 0) font.setPixelSize(Scaled(control.font.pixel_height));
    widget->setFont(font);
  }
  return widget;
}

void FormWindow::Place(Control& control, QWidget* widget) {
  const Bounds& b = control.bounds;
  widget->move(Scaled(b.left), Scaled(b.top));
  if (control.kind() == ControlKind::kLabel && control.auto_size) {
    // An auto-sized label takes the size of its text and not its declared size.
    widget->adjustSize();
  } else {
    widget->resize(Scaled(b.width), Scaled(b.height));
  }
}

QWidget* FormWindow::WidgetOf(const Control& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

void FormWindow::Update(Control& control, Property property) {
  if (detached_) return;
  if (&control == &form_) {
    if (property == Property::kCaption) setWindowTitle(Text(form_.caption()));
    if (property == Property::kRepaint) repaint();
    // Only a hosted form follows its own bounds; a top-level window keeps its fixed size.
    if (property == Property::kBounds && hosted_) {
      const Bounds& b = form_.bounds;
      setGeometry(b.left, b.top, b.width, b.height);
    }
    return;
  }
  // A timer control follows only its enabled state and interval.
  if (auto timer = timers_.find(&control); timer != timers_.end()) {
    if (control.enabled()) {
      timer->second->setInterval(std::max(1, control.interval));
      timer->second->start();
    } else {
      timer->second->stop();
    }
    return;
  }
  QWidget* widget = WidgetOf(control);
  if (!widget) return;
  // A list view handles its items, selection and style itself; other properties fall through to
  // the common code.
  if (auto* list = dynamic_cast<ListViewWidget*>(widget)) {
    switch (property) {
      case Property::kItems: list->Refill(); return;
      case Property::kSelection: list->SyncSelection(); return;
      case Property::kViewStyle: list->ShowStyle(); return;
      default: break;
    }
  }
  // Raised while the widget is written, so its signals are ignored.
  updating_ = true;
  switch (property) {
    case Property::kCaption:
      if (auto* label = qobject_cast<QLabel*>(widget); label && control.kind() == ControlKind::kLabel) {
        label->setText(Text(control.caption()));
        if (control.auto_size) label->adjustSize();
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(Text(control.caption()));
      } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(Text(control.caption()));
      }
      break;
    case Property::kMin:
    case Property::kMax:
    case Property::kPosition:
      if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        // The maximum is never below the minimum.
        bar->setRange(control.min(), std::max(control.min(), control.max()));
        bar->setValue(control.position());
      } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setRange(control.min(), control.max());
        // Without a page step, a fifth of the range is used, at least 1: a range of 0 to 100 pages
        // by 20, 1 to 10 by 1.
        slider->setPageStep(control.page_step > 0 ? control.page_step : std::max(1, (control.max() - control.min()) / 5));
        slider->setValue(control.position());
      } else if (auto* tabs = qobject_cast<QTabWidget*>(widget); tabs && property == Property::kPosition) {
        tabs->setCurrentIndex(control.position());
      }
      break;
    case Property::kChecked:
      if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(control.checked());
      break;
    case Property::kVisible:
      if (auto* tabs = control.parent() ? qobject_cast<QTabWidget*>(WidgetOf(*control.parent())) : nullptr) {
        tabs->setTabVisible(tabs->indexOf(widget), control.visible());  // a page is shown by its tab
      } else {
        widget->setVisible(control.visible());
      }
      break;
    case Property::kEnabled: widget->setEnabled(control.enabled()); break;
    case Property::kRepaint: widget->repaint(); break;
    case Property::kPicture:
      if (auto* label = qobject_cast<QLabel*>(widget); label && control.kind() == ControlKind::kImage) {
        // The icon is square, sized to the image's shorter scaled side.
        const int side = std::min(Scaled(control.bounds.width), Scaled(control.bounds.height));
        label->setPixmap(IconFor(control.picture()).pixmap(side, side));
      }
      break;
    case Property::kBounds: Place(control, widget); break;
    case Property::kItems:
    case Property::kSelection:
    case Property::kViewStyle: break;  // list views and hosted forms: drawn elsewhere
  }
  updating_ = false;
}

void FormWindow::Clicked(Control& control) {
  if (detached_) return;
  control.Click();
  // A modal dialog is closed with the result that the click set, such as mrOk.
  if (form_.modal() && form_.result() != mrNone) done(form_.result());
}

void FormWindow::reject() {
  // Escape is the cancel button's; a form without one is closed.
  for (auto& [control, widget] : widgets_) {
    // Escape clicks each enabled cancel button in turn, stopping once one of them gives a modal
    // form a result.
    if (control->kind() == ControlKind::kButton && control->is_cancel && control->enabled()) {
      Clicked(const_cast<Control&>(*control));
      if (!form_.modal() || form_.result() != mrNone) return;
    }
  }
  if (form_.modal()) {
    // A modal form with no cancel button, or whose cancel set no result, is closed directly with
    // whatever result Close leaves.
    form_.Close();
    done(form_.result());
  }
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (form_.modal()) {
    // Closing a modal window acts like Escape, so a cancel button's handler still runs.
    reject();
  } else {
    event->ignore();  // a modeless form (the progress window) is hidden by its owner
  }
}

}  // namespace emberbox::platform::ui::qt
