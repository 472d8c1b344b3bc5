/*
 * Keeps Win32-style menus in memory: a process-wide map from handle to a list of items, guarded by
 * a single mutex. Public functions take the lock and then use helpers whose names end in Locked
 * (or Find, ByCommand, Locate and Holds), which assume it is already held. Items are addressed
 * either by position or by command ID, the latter searched depth first through submenus. Each menu
 * records the menu holding it as a submenu, and that owner link is what stops a menu from being
 * nested twice or inside itself. Destroying a menu also destroys every submenu below it.
 */
#include "platform/windows/menus.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Holds one menu entry. state keeps only the MFS_GRAYED, MFS_CHECKED and MFS_DEFAULT bits, and
// type only MFT_SEPARATOR and MFT_RADIOCHECK, as the setters mask them.
struct Item {
  UINT type = MFT_STRING;
  UINT state = MFS_ENABLED;
  UINT id = 0;
  HMENU submenu = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP checked = nullptr, unchecked = nullptr, bitmap = nullptr;
};

struct Menu {
  std::vector<Item> items;
  // Null for a top-level menu. A menu with an owner cannot be inserted anywhere else until it is
  // removed.
  HMENU owner = nullptr;  // the menu holding it as a submenu
};

// Not recursive: helpers called while it is held must not lock it again.
std::mutex lock;
std::unordered_map<HMENU, Menu>& Menus() {
  // The map is allocated once and never destroyed, so calls made while statics are being torn down
  // still find it.
  static auto* menus = new std::unordered_map<HMENU, Menu>;
  return *menus;
}
// Handles are made from this counter, 0x10 apart, and are never reused.
std::uintptr_t next_handle = 0x4D000;

Menu* Find(HMENU menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : &it->second;
}

// The menu and index of an item addressed by position or by command (depth first through submenus).
struct Place {
  Menu* menu = nullptr;
  size_t index = 0;
  HMENU handle = nullptr;
};
// Submenus are searched before the item holding them is compared, so a match deeper down wins.
// Separators never match. Past 64 levels the search gives up and returns an empty Place.
Place ByCommand(HMENU handle, UINT id, int depth = 0) {
  Menu* menu = Find(handle);
  if (!menu || depth > 64) return {};
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const Item& item = menu->items[i];
    if (item.submenu) {
      Place inner = ByCommand(item.submenu, id, depth + 1);
      if (inner.menu) return inner;
    }
    if (item.id == id && !(item.type & MFT_SEPARATOR)) return {menu, i, handle};
  }
  return {};
}
// By position, an index at or past the end gives an empty Place; by command, the item may lie in
// any submenu.
Place Locate(HMENU handle, UINT item, bool by_position) {
  if (!by_position) return ByCommand(handle, item);
  Menu* menu = Find(handle);
  if (!menu || item >= menu->items.size()) return {};
  return {menu, item, handle};
}

// True when `inner` is `outer` or holds it somewhere below: such a submenu would make a loop.
bool Holds(HMENU inner, HMENU outer) {
  // Walks upward from outer through its owners. If inner appears on that chain, nesting inner
  // under outer would make a cycle.
  for (HMENU at = outer; at; at = Find(at) ? Find(at)->owner : nullptr) {
    if (at == inner) return true;
  }
  return false;
}

// Collects the submenu handles before erasing, because erasing invalidates `menu`, then destroys
// each submenu recursively. Handles that are already gone are skipped by Find.
void DestroyLocked(HMENU handle) {
  Menu* menu = Find(handle);
  if (!menu) return;
  std::vector<HMENU> submenus;
  for (const Item& item : menu->items) {
    if (item.submenu) submenus.push_back(item.submenu);
  }
  Menus().erase(handle);
  for (HMENU sub : submenus) DestroyLocked(sub);
}

HMENU NewMenu() {
  std::lock_guard guard(lock);
  HMENU handle = reinterpret_cast<HMENU>(next_handle);
  next_handle += 0x10;
  Menus().emplace(handle, Menu{});
  return handle;
}

// Inserts `item` into `handle` before `position`; takes ownership of its submenu.
BOOL InsertLocked(HMENU handle, UINT position, bool by_position, Item item) {
  Menu* menu = Find(handle);
  if (!menu) return FALSE;
  if (item.submenu) {
    Menu* sub = Find(item.submenu);
    // The submenu must exist, have no owner yet, and not be outer or one of its ancestors;
    // otherwise nothing is inserted.
    if (!sub || sub->owner || Holds(item.submenu, handle)) return FALSE;
  }
  Menu* target = menu;
  HMENU target_handle = handle;
  size_t index = menu->items.size();
  if (by_position) {
    // Positions past the end are clamped, so AppendMenuA's 0xFFFFFFFF appends.
    index = std::min<size_t>(position, menu->items.size());
  } else {
    // By command, the item goes into whichever menu holds that command, before it, and that menu
    // becomes the submenu's owner.
    Place place = ByCommand(handle, position);
    if (!place.menu) return FALSE;
    target = place.menu;
    target_handle = place.handle;
    index = place.index;
  }
  if (item.submenu) Find(item.submenu)->owner = target_handle;
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

Item FromFlags(UINT flags, UINT_PTR id, LPCSTR text) {
  Item item;
  if (flags & MF_SEPARATOR) {
    item.type = MFT_SEPARATOR;
  } else {
    if (text) item.text = text;
  }
  if (flags & MF_POPUP) {
    item.submenu = reinterpret_cast<HMENU>(id);
    item.id = static_cast<UINT>(id);
  } else {
    item.id = static_cast<UINT>(id);
  }
  // Either MF_GRAYED or MF_DISABLED becomes MFS_GRAYED; checked and default map one to one.
  // Enabled is the zero state.
  item.state = (flags & (MF_GRAYED | MF_DISABLED) ? MFS_GRAYED : 0) | (flags & MF_CHECKED ? MFS_CHECKED : 0) |
               (flags & MF_DEFAULT ? MFS_DEFAULT : 0);
  return item;
}

void Apply(Item& item, LPCMENUITEMINFOA info) {
  const UINT mask = info->fMask;
  // Only the type bits the store keeps are taken over.
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) item.type = info->fType & (MFT_SEPARATOR | MFT_RADIOCHECK);
  // A separator, or a null dwTypeData, leaves the text empty.
  if (mask & (MIIM_STRING | MIIM_TYPE)) item.text = info->dwTypeData && !(item.type & MFT_SEPARATOR) ? info->dwTypeData : "";
  if (mask & MIIM_STATE) item.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT);
  if (mask & MIIM_ID) item.id = info->wID;
  if (mask & MIIM_SUBMENU) item.submenu = info->hSubMenu;
  if (mask & MIIM_DATA) item.data = info->dwItemData;
  if (mask & MIIM_CHECKMARKS) item.checked = info->hbmpChecked, item.unchecked = info->hbmpUnchecked;
  if (mask & MIIM_BITMAP) item.bitmap = info->hbmpItem;
}

}  // namespace

HMENU CreatePopupMenu() { return NewMenu(); }
HMENU CreateMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard guard(lock);
  Menu* found = Find(menu);
  if (!found) return FALSE;
  // A submenu destroyed on its own leaves its item in the menu that held it, pointing at nothing.
  if (Menu* owner = Find(found->owner)) {
    for (Item& item : owner->items) {
      if (item.submenu == menu) item.submenu = nullptr;
    }
  }
  DestroyLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard guard(lock);
  return Find(menu) ? TRUE : FALSE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard guard(lock);
  return InsertLocked(menu, position, (flags & MF_BYPOSITION) != 0, FromFlags(flags, id, text));
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  return InsertMenuA(menu, 0xFFFFFFFF, flags | MF_BYPOSITION, id, text);
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  // A null info pointer, or a wrong cbSize, fails before anything is built or locked.
  if (!info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
  Item made;
  Apply(made, info);
  std::lock_guard guard(lock);
  return InsertLocked(menu, item, by_position != FALSE, std::move(made));
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  if (!info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, by_position != FALSE);
  if (!place.menu) return FALSE;
  Item& found = place.menu->items[place.index];
  // A new submenu must pass the same ownership and loop checks as an insert, and is claimed before
  // Apply stores it.
  if (info->fMask & MIIM_SUBMENU && info->hSubMenu && info->hSubMenu != found.submenu) {
    Menu* sub = Find(info->hSubMenu);
    if (!sub || sub->owner || Holds(info->hSubMenu, place.handle)) return FALSE;
    sub->owner = place.handle;
  }
  Apply(found, info);
  return TRUE;
}

// RemoveMenu only detaches the submenu, freeing it to be inserted elsewhere; DeleteMenu destroys
// it as well.
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  std::lock_guard guard(lock);
  Place place = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return FALSE;
  HMENU submenu = place.menu->items[place.index].submenu;
  place.menu->items.erase(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index));
  if (Menu* sub = Find(submenu)) {
    sub->owner = nullptr;
    if (destroy) DestroyLocked(submenu);
  }
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

int GetMenuItemCount(HMENU menu) {
  std::lock_guard guard(lock);
  Menu* found = Find(menu);
  return found ? static_cast<int>(found->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard guard(lock);
  Menu* found = Find(menu);
  // Out-of-range positions and items that open a submenu both give 0xFFFFFFFF.
  if (!found || position < 0 || static_cast<size_t>(position) >= found->items.size()) return 0xFFFFFFFF;
  const Item& item = found->items[position];
  return item.submenu ? 0xFFFFFFFF : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard guard(lock);
  Menu* found = Find(menu);
  if (!found || position < 0 || static_cast<size_t>(position) >= found->items.size()) return nullptr;
  return found->items[position].submenu;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info) {
  if (!info || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, by_position != FALSE);
  if (!place.menu) return FALSE;
  const Item& found = place.menu->items[place.index];
  const UINT mask = info->fMask;
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = found.type;
  if (mask & MIIM_STATE) info->fState = found.state;
  if (mask & MIIM_ID) info->wID = found.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = found.submenu;
  if (mask & MIIM_DATA) info->dwItemData = found.data;
  if (mask & MIIM_CHECKMARKS) info->hbmpChecked = found.checked, info->hbmpUnchecked = found.unchecked;
  if (mask & MIIM_BITMAP) info->hbmpItem = found.bitmap;
  if (mask & (MIIM_STRING | MIIM_TYPE)) {
    const std::string& text = found.text;
    // With no buffer, cch reports the text's length. Otherwise at most cch-1 characters are copied
    // and terminated: "Open" with cch 3 gives "Op" and cch 2. A buffer with cch 0 is left
    // untouched.
    if (!info->dwTypeData) {
      info->cch = static_cast<UINT>(text.size());
    } else if (info->cch > 0) {
      const size_t copied = std::min<size_t>(text.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, text.data(), copied);
      info->dwTypeData[copied] = '\0';
      info->cch = static_cast<UINT>(copied);
    }
  }
  return TRUE;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags) {
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return 0;
  const std::string& found = place.menu->items[place.index].text;
  // A null buffer returns the full length; a size of 0 or less copies nothing.
  if (!text) return static_cast<int>(found.size());
  if (size <= 0) return 0;
  const size_t copied = std::min<size_t>(found.size(), static_cast<size_t>(size) - 1);
  std::memcpy(text, found.data(), copied);
  text[copied] = '\0';
  return static_cast<int>(copied);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return 0xFFFFFFFF;
  const Item& found = place.menu->items[place.index];
  UINT state = (found.state & MFS_GRAYED) | (found.state & MFS_CHECKED) | (found.state & MFS_DEFAULT) |
               (found.type & (MFT_SEPARATOR | MFT_RADIOCHECK));
  if (found.submenu) {
    Menu* sub = Find(found.submenu);
    // For an item that opens a submenu, the low byte of flags is kept, MF_POPUP is added, and the
    // submenu's item count goes above bit 8: 3 items give 0x300.
    state = (state & 0xFF) | MF_POPUP | (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0);
  }
  return state;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
  if (!place.menu) return 0xFFFFFFFF;
  Item& found = place.menu->items[place.index];
  const UINT was = found.state & MFS_GRAYED;
  // Returns the previous grayed bit. Either MF_GRAYED or MF_DISABLED in `enable` stores the grayed
  // bit.
  found.state = (found.state & ~MFS_GRAYED) | (enable & (MF_GRAYED | MF_DISABLED));
  return was;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard guard(lock);
  Place place = Locate(menu, item, (check & MF_BYPOSITION) != 0);
  if (!place.menu) return 0xFFFFFFFF;
  Item& found = place.menu->items[place.index];
  const DWORD was = found.state & MFS_CHECKED;
  found.state = (found.state & ~MFS_CHECKED) | (check & MF_CHECKED);
  return was;
}

// Keys are positions or command IDs according to flags. Submenu items and separators are skipped.
// With first 0, last 2 and check 1 by position, items 0 to 2 are unchecked, and then item 1 alone
// is checked and marked as a radio item.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard guard(lock);
  // By command, the range lies in the menu (or submenu, depth first) that holds item `first`.
  Menu* found = (flags & MF_BYPOSITION) ? Find(menu) : ByCommand(menu, first).menu;
  // Fails when the range is reversed, when check lies outside it, or when no eligible item has the
  // key check.
  if (!found || first > last || check < first || check > last) return FALSE;
  std::vector<Item*> range;
  Item* checked = nullptr;
  for (size_t i = 0; i < found->items.size(); ++i) {
    Item& item = found->items[i];
    const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.id;
    if (key < first || key > last || item.submenu || (item.type & MFT_SEPARATOR)) continue;
    range.push_back(&item);
    if (key == check && !checked) checked = &item;
  }
  if (!checked) return FALSE;
  for (Item* item : range) {
    item->state &= ~MFS_CHECKED;
    if (item == checked) item->state |= MFS_CHECKED, item->type |= MFT_RADIOCHECK;
  }
  return TRUE;
}

namespace emberbox::platform {

// Counts every live menu, submenus included, so a menu tree that was not destroyed still shows in
// the count.
int LiveMenuCount() {
  std::lock_guard guard(lock);
  return static_cast<int>(Menus().size());
}

}  // namespace emberbox::platform
