/*
 * Drops paths onto a desktop item the way the shell does. DropOnDesktopItem asks the desktop
 * folder to bind the item, and the folder hands that back to BindToDesktopItem, which makes and
 * initialises the item's class. DropOnDesktopItem then takes that class's drop target and passes
 * it to DriveDrop with a data object of the paths. FindDesktopItem swaps an arbitrary ID list for
 * the matching item the desktop's own enumerator produces. Every COM pointer taken on the way is
 * released before returning, on success and on failure alike.
 */
#include "platform/shell/desktop_drop.h"

#include <cstring>

#include "platform/com/drop_files.h"
#include "platform/shell/shell_desktop.h"
#include "platform/shell/shell_extension.h"

namespace emberbox::platform {

HRESULT BindToDesktopItem(LPCITEMIDLIST item, REFIID riid, void** object) {
  // Cleared first so the caller sees null on every failure below.
  if (!object) return E_POINTER;
  *object = nullptr;
  const DesktopItem named = ReadDesktopItem(item);
  // Only namespace-class items ('N') carry a class ID string as their value; file items are
  // refused here.
  if (named.kind != 'N') return E_INVALIDARG;
  const auto class_id = GuidFromString(named.value);
  if (!class_id) return CO_E_CLASSSTRING;
  IPersistFolder* folder = nullptr;
  HRESULT hr = CoCreateInstance(*class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFolder,
                                reinterpret_cast<void**>(&folder));
  if (FAILED(hr)) return hr;
  hr = folder->Initialize(item);
  // Any object handed out holds its own reference from QueryInterface, so the creation reference
  // is dropped below either way.
  if (SUCCEEDED(hr)) hr = folder->QueryInterface(riid, object);
  folder->Release();
  return hr;
}

DropOutcome DriveDrop(IDropTarget* target, IDataObject* data, DWORD key_state) {
  DropOutcome outcome;
  constexpr DWORD kAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  const POINTL point{0, 0};
  // The effect is in-out and each call may narrow it, so it is reset to all three allowed effects
  // before every call.
  DWORD effect = kAllowed;
  outcome.result = target->DragEnter(data, key_state, point, &effect);
  outcome.enter_effect = effect;
  if (FAILED(outcome.result)) return outcome;
  effect = kAllowed;
  outcome.result = target->DragOver(key_state, point, &effect);
  outcome.over_effect = effect;
  if (FAILED(outcome.result)) return outcome;
  // Only DragOver's answer decides: DROPEFFECT_NONE there ends the drag with DragLeave instead of
  // Drop, even if DragEnter proposed an effect.
  if (outcome.over_effect == DROPEFFECT_NONE) {
    target->DragLeave();
    outcome.result = E_ABORT;
    return outcome;
  }
  effect = kAllowed;
  outcome.result = target->Drop(data, key_state, point, &effect);
  outcome.drop_effect = effect;
  return outcome;
}

DropOutcome DropOnDesktopItem(LPCITEMIDLIST item, const std::vector<std::string>& paths, DWORD key_state) {
  DropOutcome outcome;
  // Bound through the desktop folder, as the shell binds what lies on it.
  IShellFolder* desktop = nullptr;
  outcome.result = SHGetDesktopFolder(&desktop);
  if (FAILED(outcome.result)) return outcome;
  IShellFolder* folder = nullptr;
  outcome.result = desktop->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  desktop->Release();
  if (FAILED(outcome.result)) return outcome;
  IDropTarget* target = nullptr;
  outcome.result = folder->CreateViewObject(nullptr, IID_IDropTarget, reinterpret_cast<void**>(&target));
  folder->Release();
  if (FAILED(outcome.result)) return outcome;
  IDataObject* data = CreatePathDataObject(paths, DropForm::kAnsi);
  if (!data) {
    target->Release();
    outcome.result = E_OUTOFMEMORY;
    return outcome;
  }
  // Replaces the whole outcome, so its effects and result are DriveDrop's.
  outcome = DriveDrop(target, data, key_state);
  data->Release();
  target->Release();
  return outcome;
}

LPITEMIDLIST FindDesktopItem(LPCITEMIDLIST list) {
  const UINT size = ILGetSize(list);
  if (size == 0) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  IEnumIDList* items = nullptr;
  LPITEMIDLIST found = nullptr;
  if (SUCCEEDED(desktop->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items)) &&
      items) {
    LPITEMIDLIST item = nullptr;
    // The loop stops at the first match. Items that do not match are freed at once, while the
    // match is returned as is, so the caller frees it with ILFree.
    while (!found && items->Next(1, &item, nullptr) == S_OK) {
      // Equal size and equal bytes over that whole size are required, so a list matches only an
      // item with exactly the same bytes.
      if (ILGetSize(item) == size && std::memcmp(item, list, size) == 0) {
        found = item;
      } else {
        ILFree(item);
      }
    }
    items->Release();
  }
  desktop->Release();
  return found;
}

}  // namespace emberbox::platform
