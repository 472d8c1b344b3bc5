// The view's items in the browser's shared menu: built afresh on every activation and selection change,
// at the top of the browser's File, Edit, View and Help popups, ahead of the browser's own items; and
// the states kept current while a popup opens.
//
// The browser's popups are found in the shared menu by their fixed ids (FCIDM_MENU_*); a popup the
// browser did not put in gets nothing. The texts, ids and places are those of the command table
// (view_commands.h). Used on the browser window's thread.
#pragma once

#include "platform/shell/shell_view.h"
#include "view/view_commands.h"

namespace emberbox::view {

// The view's items of each popup, inserted by position ahead of the popup's own items. File's
// "&Restore" and "&Emberize selected" are grayed without a selection, "Emberize &all" without items.
void AddFileMenuItems(HMENU popup, bool has_selection, int item_count);
void AddEditMenuItems(HMENU popup);
void AddViewMenuItems(HMENU popup);
void AddHelpMenuItems(HMENU popup);

// Makes a new shared menu: the browser puts its popups in (InsertMenusSB), the view adds its items,
// and the menu is handed to the browser (SetMenuSB). Returns the menu, which the caller holds until
// it gives it back (RemoveMenusSB) and destroys it; null when no menu could be made.
HMENU BuildSharedMenu(IShellBrowser* browser, bool has_selection, int item_count);

// Before a popup opens: the View popup's radio mark on the current style, and "Emberize &all"
// enabled only while the list has items.
void UpdateMenuStates(HMENU shared, ViewStyle style, int item_count);

}  // namespace emberbox::view
