// Menus: menus as data, with the Win32 calls that build, change and read them. Nothing here draws a
// menu; a desktop shell (or the command line) walks one and shows it.
//
// A menu is a list of items. Each item is a string, a separator or a submenu (a string item whose
// choice opens another menu), and carries a command id, a state (grayed, checked, default) and a type
// (radio check, owner's data). Items are addressed by position (MF_BYPOSITION, from 0) or by command
// (MF_BYCOMMAND, the default: the first item with that id, searched depth first through the submenus).
//
// Walking a menu, as a shell that draws it does:
//   for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
//     MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING};
//     char text[256]; info.dwTypeData = text; info.cch = sizeof text;
//     GetMenuItemInfoA(menu, i, TRUE, &info);
//     // info.fType & MFT_SEPARATOR: a separator; info.hSubMenu: a submenu to walk; else a command
//     // info.wID, shown grayed when info.fState & MFS_GRAYED, with a mark when MFS_CHECKED.
//   }
//
// Handles are checked: a call with a handle that is not a live menu fails (FALSE, -1 or 0, as each
// call states) and changes nothing. DestroyMenu destroys the submenus with it. Thread-safe.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct HMENU__;
using HMENU = HMENU__*;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// InsertMenuA's and AppendMenuA's flags, and the states of EnableMenuItem and CheckMenuItem.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_DEFAULT = 0x1000;

// MENUITEMINFOA: which members a call reads or fills (fMask), the item's type and its state.
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;  // fType and the text together (the older form)
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_BITMAP = 0x0080;
constexpr UINT MIIM_FTYPE = 0x0100;

constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_SEPARATOR = 0x0800;
constexpr UINT MFT_RADIOCHECK = 0x0200;

constexpr UINT MFS_ENABLED = 0x0000;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_UNCHECKED = 0x0000;
constexpr UINT MFS_CHECKED = 0x0008;
constexpr UINT MFS_DEFAULT = 0x1000;

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;  // the text: read when setting, filled (up to cch - 1 bytes and a NUL) when getting
  UINT cch;          // getting: the buffer's size in; the text's length out (its whole length when
                     // dwTypeData is null)
  HBITMAP hbmpItem;
};
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;

// A new empty menu; null when out of memory. CreateMenu makes a menu bar, which behaves alike here.
HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and its submenus. FALSE for a handle that is no live menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// Inserts an item before the item at `position` (MF_BYPOSITION; a position at or past the end, and
// 0xFFFFFFFF, appends) or before the item whose command is `position` (MF_BYCOMMAND; FALSE when there is
// none). `flags` give the kind (MF_STRING with `text`, MF_SEPARATOR, or MF_POPUP with the submenu's
// handle in `id`) and the state (MF_GRAYED, MF_CHECKED, MF_DEFAULT). A submenu belongs to its menu
// from then on and is destroyed with it; a menu cannot hold itself or a menu that already belongs to
// another (FALSE).
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// Inserts the item that `info` describes (its fMask says which members count) before the item at
// `item` (by position, or by command when `by_position` is FALSE). FALSE for a bad handle or cbSize.
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info);
// Changes the members of the item that `info`'s fMask names.
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info);
// Removes an item (RemoveMenu leaves its submenu alive for the caller; DeleteMenu destroys it).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

// The number of items; -1 for a bad handle.
int GetMenuItemCount(HMENU menu);
// The command id of the item at `position`; 0xFFFFFFFF for a submenu, a bad position or handle.
UINT GetMenuItemID(HMENU menu, int position);
// The submenu at `position`; null when the item opens none.
HMENU GetSubMenu(HMENU menu, int position);
// Fills the members of `info` that its fMask names, for the item at `item`. FALSE when there is none.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info);
// Copies the item's text into `text` (up to `size` - 1 bytes and a NUL) and returns the bytes copied;
// with a null `text` returns the text's length. 0 for a separator or an item that is not there.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
// The item's state and type flags (MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP...); 0xFFFFFFFF when
// there is none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Sets the item's MF_ENABLED, MF_GRAYED or MF_DISABLED state and returns the one it had; 0xFFFFFFFF
// when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Sets or clears the item's check mark and returns the state it had (MF_CHECKED or MF_UNCHECKED);
// 0xFFFFFFFF when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Of the items from `first` to `last` (by command or by position, as `flags` say), checks `check` with
// a radio mark and clears the others. By command, the items are those of the menu or submenu (found
// depth first) that holds item `first`. FALSE when `check` is not among them.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);

namespace emberbox::platform {

// The menus alive in this process (a menu and each of its submenus count one).
int LiveMenuCount();

}  // namespace emberbox::platform
