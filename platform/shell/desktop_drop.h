// Dropping on a desktop item, as the shell does when items are dragged onto an icon of the desktop or
// sent through a Send To link: the item's namespace class is bound (made through CoCreateInstance and
// initialised as a folder with the item's ID list), asked for its drop target, and driven through
// DragEnter, DragOver and Drop with a data object of the paths.
//
// Used on one thread, which has COM initialised.
#pragma once

#include <string>
#include <vector>

#include "platform/com/drop_target.h"
#include "platform/shell/shell_item_id.h"

namespace emberbox::platform {

// The object of desktop item `item` (a namespace class, kind 'N'): the class made through
// CoCreateInstance as IPersistFolder, initialised with the item's ID list, asked for `riid`.
// E_INVALIDARG for an item that is no namespace class; else the first failure on the way.
HRESULT BindToDesktopItem(LPCITEMIDLIST item, REFIID riid, void** object);

// What a drop did: the effect the target proposed when the drag entered and after it moved, and
// what Drop answered with the effect it left.
struct DropOutcome {
  DWORD enter_effect = DROPEFFECT_NONE;
  DWORD over_effect = DROPEFFECT_NONE;
  DWORD drop_effect = DROPEFFECT_NONE;
  HRESULT result = E_FAIL;
};

// Drops `data` on `target`: DragEnter and DragOver with `key_state` and all three effects allowed,
// then Drop when the target proposed an effect, else DragLeave (the result is then E_ABORT).
DropOutcome DriveDrop(IDropTarget* target, IDataObject* data, DWORD key_state);

// Drops `paths` (Windows paths, as a CF_HDROP data object) on desktop item `item`: binds to it through
// the desktop folder, asks its folder for IID_IDropTarget and drives the drop. The first failure on the way is the result.
DropOutcome DropOnDesktopItem(LPCITEMIDLIST item, const std::vector<std::string>& paths, DWORD key_state = MK_LBUTTON);

// The desktop item whose ID list equals `list`, as a fresh copy from the task allocator; null when the
// desktop has none.
LPITEMIDLIST FindDesktopItem(LPCITEMIDLIST list);

}  // namespace emberbox::platform
