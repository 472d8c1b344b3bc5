/*
 * Turns a Win32-style HMENU into Qt actions and shows it modally. FillQtMenu walks the items by
 * position and recurses into submenus, tagging each command action with its id in a dynamic
 * property that CommandOf reads back. ExecQtMenu connects every accepted action among the menu's
 * descendants so that triggering it records the choice and closes the menu, then runs the menu's
 * own loop. TrackQtMenu combines the two and turns the chosen action into its id. OnQtMenuShown is
 * a process-wide hook, called one event-loop turn after the menu opens.
 */
#include "platform/ui/qt/qt_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <string>

namespace emberbox::platform::ui::qt {

namespace {

constexpr char kCommandProperty[] = "emberboxCommand";

// The text of item `i`: a literal '&' stays doubled for Qt as it is for Win32; a tab starts the
// shortcut text, which Qt shows right-aligned as well.
QString ItemText(HMENU menu, int i) {
  // The first call, with no buffer, gives the length; the second fills a buffer one larger for the
  // terminating NUL, which resize then drops.
  const int length = GetMenuStringA(menu, i, nullptr, 0, MF_BYPOSITION);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetMenuStringA(menu, i, text.data(), length + 1, MF_BYPOSITION);
  text.resize(static_cast<size_t>(length));
  return QString::fromStdString(text);
}

}  // namespace

void FillQtMenu(HMENU menu, QMenu& into) {
  QActionGroup* radio_group = nullptr;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
    // An item whose info cannot be read is skipped, and the walk goes on with the next one.
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.fType & MFT_SEPARATOR) {
      into.addSeparator();
      // A separator ends any run of radio items, so the items on either side of it fall into
      // separate groups.
      radio_group = nullptr;
      continue;
    }
    const QString text = ItemText(menu, i);
    QAction* action;
    if (info.hSubMenu) {
      // The submenu is a child of `into`, so deleting the top menu deletes the whole tree.
      auto* sub = new QMenu(text, &into);
      FillQtMenu(info.hSubMenu, *sub);
      action = into.addMenu(sub);
    } else {
      action = into.addAction(text);
      // Submenu actions get no property, so CommandOf reads an invalid QVariant for them and gives
      // 0.
      action->setProperty(kCommandProperty, static_cast<uint>(info.wID));
    }
    // Consecutive radio items form one group, as CheckMenuRadioItem treats a range.
    if (info.fType & MFT_RADIOCHECK) {
      // A QActionGroup is exclusive by default, so checking one radio item unchecks the rest of
      // its run.
      if (!radio_group) radio_group = new QActionGroup(&into);
      radio_group->addAction(action);
      action->setCheckable(true);
    } else {
      radio_group = nullptr;
      // A plain item is checkable only when it is checked now, so an unchecked item shows no check
      // mark.
      action->setCheckable((info.fState & MFS_CHECKED) != 0);
    }
    action->setChecked((info.fState & MFS_CHECKED) != 0);
    action->setEnabled((info.fState & MFS_GRAYED) == 0);
    if (info.fState & MFS_DEFAULT) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
  }
}

UINT CommandOf(const QAction& action) { return action.property(kCommandProperty).toUInt(); }

std::function<void(QMenu&)>& OnQtMenuShown() {
  static std::function<void(QMenu&)> hook;
  return hook;
}

UINT TrackQtMenu(HMENU menu, QPoint where, QWidget* parent) {
  QMenu shown(parent);
  FillQtMenu(menu, shown);
  // An empty menu is never shown, and 0 is returned as if nothing was chosen.
  if (shown.isEmpty()) return 0;
  const QAction* chosen = ExecQtMenu(shown, where, [](const QAction& action) { return CommandOf(action) != 0; });
  return chosen ? CommandOf(*chosen) : 0;
}

QAction* ExecQtMenu(QMenu& shown, QPoint where, const std::function<bool(const QAction&)>& is_choice) {
  QAction* chosen = nullptr;
  // Each choice reports itself, from a submenu too, whether clicked or triggered.
  for (QAction* action : shown.findChildren<QAction*>()) {
    if (!is_choice(*action)) continue;
    // Closing the top menu makes exec return, and `chosen` holds the action triggered.
    QObject::connect(action, &QAction::triggered, &shown, [&chosen, &shown, action] {
      chosen = action;
      shown.close();
    });
  }
  if (OnQtMenuShown()) {
    // Deferred by one event-loop turn so the hook runs inside exec, with the menu on screen; the
    // hook is checked again in case it was cleared meanwhile.
    QTimer::singleShot(0, &shown, [&shown] {
      if (OnQtMenuShown()) OnQtMenuShown()(shown);
    });
  }
  shown.exec(where);
  return chosen;
}

}  // namespace emberbox::platform::ui::qt
