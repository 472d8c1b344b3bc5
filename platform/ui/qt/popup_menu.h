// A pop-up menu of the window library (a kPopupMenu control) drawn as a Qt menu: each menu item an
// action with its caption ('&' the access key; "-" a separator) and its shortcut text shown beside
// it, radio items checked one per group index, check marks, disabled items grayed, the default item
// in bold, items with items of their own as submenus; the item a person highlights is told to the
// menu (Control::Highlight). Menus shown here go through the same hook as
// qt_menu.h's (OnQtMenuShown), so tests and the screenshot writer choose from them alike.
#pragma once

#include <QPoint>

#include "platform/ui/control.h"

class QMenu;

namespace emberbox::platform::ui::qt {

// Fills `into` with the menu item children of `menu`.
void FillPopupMenu(Control& menu, QMenu& into);

// Shows `menu` at `where` (global coordinates) until it closes; the item chosen, null when none was.
Control* TrackPopupControl(Control& menu, QPoint where);

}  // namespace emberbox::platform::ui::qt
