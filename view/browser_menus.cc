/*
 * Fills the browser's shared menu with the view's commands and keeps their states current.
 * BuildSharedMenu lets the browser insert its popups, finds each one by its FCIDM_MENU_* id, and
 * calls the matching Add*MenuItems function. That function places the command table's entries
 * through InsertCommand at fixed positions ahead of the browser's items, and the menu then goes to
 * the browser with SetMenuSB. UpdateMenuStates later works on the finished menu by command id.
 */
#include "view/browser_menus.h"

namespace emberbox::view {

namespace {

// Inserts command `id` of the table at its place in `popup` (a separator for the closing id).
void InsertCommand(HMENU popup, unsigned id, int position, bool enabled) {
  const ViewCommand* command = FindViewCommand(id);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  // MIIM_TYPE covers both fType and dwTypeData, so one mask serves string items and separators
  // alike.
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
  info.wID = id;
  info.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
  if (id == kSeparatorCommand) {
    info.fType = MFT_SEPARATOR;
  } else {
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<LPSTR>(command->menu_text);
  }
  // TRUE makes the position a zero-based index, so the view's items at 0 upward push the browser's
  // own items below them.
  InsertMenuItemA(popup, static_cast<UINT>(position), TRUE, &info);
}

// The popup of the shared menu with the browser's id `id`; null when the browser has none.
HMENU BrowserPopupOf(HMENU shared, UINT id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_SUBMENU;
  // FALSE looks the id up by command, which also matches a popup's own wID; a failed lookup means
  // the browser inserted no popup with that id.
  if (!GetMenuItemInfoA(shared, id, FALSE, &info)) return nullptr;
  return info.hSubMenu;
}

}  // namespace

void AddFileMenuItems(HMENU popup, bool has_selection, int item_count) {
  InsertCommand(popup, 15, 0, has_selection);
  InsertCommand(popup, 17, 1, has_selection);
  InsertCommand(popup, 18, 2, item_count > 0);
  InsertCommand(popup, 19, 3, true);
  InsertCommand(popup, kSeparatorCommand, 4, true);
}

void AddEditMenuItems(HMENU popup) {
  InsertCommand(popup, 20, 0, true);
  InsertCommand(popup, 21, 1, true);
}

void AddViewMenuItems(HMENU popup) {
  // Ids 22 to 25 go to positions 0 to 3, e.g. 24 lands at 2; this is the same range
  // UpdateMenuStates treats as a radio group.
  for (unsigned id = 22; id <= 25; ++id) InsertCommand(popup, id, static_cast<int>(id - 22), true);
  InsertCommand(popup, kSeparatorCommand, 4, true);
}

void AddHelpMenuItems(HMENU popup) {
  InsertCommand(popup, 26, 0, true);
  InsertCommand(popup, 27, 1, true);
  InsertCommand(popup, kSeparatorCommand, 2, true);
}

HMENU BuildSharedMenu(IShellBrowser* browser, bool has_selection, int item_count) {
  HMENU shared = CreateMenu();
  if (!shared) return nullptr;
  OLEMENUGROUPWIDTHS widths{};
  // The group widths the browser reports are not read; popups are found by id instead.
  browser->InsertMenusSB(shared, &widths);
  if (HMENU popup = BrowserPopupOf(shared, FCIDM_MENU_FILE)) AddFileMenuItems(popup, has_selection, item_count);
  if (HMENU popup = BrowserPopupOf(shared, FCIDM_MENU_EDIT)) AddEditMenuItems(popup);
  if (HMENU popup = BrowserPopupOf(shared, FCIDM_MENU_VIEW)) AddViewMenuItems(popup);
  if (HMENU popup = BrowserPopupOf(shared, FCIDM_MENU_HELP)) AddHelpMenuItems(popup);
  browser->SetMenuSB(shared, nullptr, nullptr);
  return shared;
}

void UpdateMenuStates(HMENU shared, ViewStyle style, int item_count) {
  CheckMenuRadioItem(shared, 22, 25, StyleMenuCommand(style), MF_BYCOMMAND);  // no View popup: ignored
  // By command, so item 18 is found in whichever popup holds it.
  EnableMenuItem(shared, 18, MF_BYCOMMAND | (item_count > 0 ? MF_ENABLED : MF_GRAYED));
}

}  // namespace emberbox::view
