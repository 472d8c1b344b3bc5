/*
 * Shows a pop-up menu control as a Qt menu and reports which of its items was chosen.
 * FillPopupMenu walks the control's visible menu item children and turns each into an action,
 * recursing into items that have children of their own to build submenus. Each action carries a
 * pointer back to its Control in a dynamic property. TrackPopupControl builds a fresh menu,
 * forwards hovered actions to Control::Highlight, and runs the menu through ExecQtMenu. The
 * pointer stored on the chosen action becomes the result.
 */
#include "platform/ui/qt/popup_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QMenu>
#include <QTimer>
#include <map>

#include "platform/ui/qt/qt_menu.h"

namespace emberbox::platform::ui::qt {

namespace {
constexpr char kItemProperty[] = "emberboxMenuItem";      // an item that can be chosen
constexpr char kHighlightProperty[] = "emberboxHighlight";  // any item, a submenu's own included
}  // namespace

void FillPopupMenu(Control& menu, QMenu& into) {
  // Keyed by group_index and local to one call, so each submenu gets its own groups; each group is
  // parented to `into` and goes away with it.
  std::map<int, QActionGroup*> groups;
  for (const auto& child : menu.children()) {
    Control& item = *child;
    if (item.kind() != ControlKind::kMenuItem || !item.visible()) continue;
    if (item.caption() == "-") {
      into.addSeparator();
      continue;
    }
    QString text = QString::fromStdString(item.caption());
    // Only a non-empty shortcut adds a tab and its text, as in "Emberize &selected\tDel".
    if (*item.shortcut) text += QLatin1Char('\t') + QString::fromUtf8(item.shortcut);
    QAction* action;
    if (!item.children().empty()) {
      auto* sub = new QMenu(text, &into);
      FillPopupMenu(item, *sub);
      action = into.addMenu(sub);
    } else {
      action = into.addAction(text);
      // Only leaf items carry this property, so a submenu's action maps to null in
      // TrackPopupControl and is never counted as a choice.
      action->setProperty(kItemProperty, QVariant::fromValue(static_cast<void*>(&item)));
    }
    action->setProperty(kHighlightProperty, QVariant::fromValue(static_cast<void*>(&item)));
    if (item.radio_item) {
      QActionGroup*& group = groups[item.group_index];
      if (!group) group = new QActionGroup(&into);
      group->addAction(action);
    }
    // A plain unchecked item stays uncheckable, so no empty check box is drawn beside it; radio
    // items stay checkable to show their group's mark.
    action->setCheckable(item.radio_item || item.checked());
    action->setChecked(item.checked());
    action->setEnabled(item.enabled());
    if (item.is_default) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
  }
}

Control* TrackPopupControl(Control& menu, QPoint where) {
  // The stored Control pointers are read while this menu runs, so `menu` and its items must
  // outlive the call.
  QMenu shown;
  shown.setObjectName(QString::fromStdString(menu.name()));
  FillPopupMenu(menu, shown);
  // A menu with no actions is not shown at all and chooses nothing.
  if (shown.isEmpty()) return nullptr;
  auto item_of = [](const QAction& action) {
    return static_cast<Control*>(action.property(kItemProperty).value<void*>());
  };
  // The item under the pointer or the keys, in the menu or a submenu of it, is highlighted.
  const auto highlight = [&menu](QAction* action) {
    if (action) menu.Highlight(static_cast<Control*>(action->property(kHighlightProperty).value<void*>()));
  };
  QObject::connect(&shown, &QMenu::hovered, &shown, highlight);
  // findChildren searches recursively, so submenus at any depth report their hovered items too.
  for (QMenu* sub : shown.findChildren<QMenu*>()) QObject::connect(sub, &QMenu::hovered, &shown, highlight);
  const QAction* chosen = ExecQtMenu(shown, where, [&](const QAction& action) { return item_of(action) != nullptr; });
  return chosen ? item_of(*chosen) : nullptr;
}

}  // namespace emberbox::platform::ui::qt
