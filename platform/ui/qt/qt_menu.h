// Menus (platform/windows/menus.h) drawn as Qt menus: each string item an action with its mnemonic
// ('&') and its shortcut text (after a tab), separators, submenus, check and radio marks, grayed
// items disabled, the default item in bold. The action of a command carries its id.
#pragma once

#include <QPoint>
#include <functional>

#include "platform/windows/menus.h"

class QAction;
class QMenu;
class QWidget;

namespace emberbox::platform::ui::qt {

// Fills `into` with the items of `menu` (and submenus of their own, owned by `into`).
void FillQtMenu(HMENU menu, QMenu& into);

// The command id an action of a filled menu stands for; 0 for a submenu or separator.
UINT CommandOf(const QAction& action);

// Shows `menu` at `where` (global coordinates) and waits until it is closed; the id of the command
// chosen, 0 when none was.
UINT TrackQtMenu(HMENU menu, QPoint where, QWidget* parent = nullptr);

// Shows the filled menu `shown` at `where` and waits until it is closed; the action chosen (one that
// `is_choice` accepts, from a submenu too), null when none was. Runs OnQtMenuShown on it once shown.
QAction* ExecQtMenu(QMenu& shown, QPoint where, const std::function<bool(const QAction&)>& is_choice);

// Called with each menu TrackQtMenu shows, once it is shown: tests and the screenshot writer choose
// from it or picture it here (triggering an action chooses its command).
std::function<void(QMenu&)>& OnQtMenuShown();

}  // namespace emberbox::platform::ui::qt
