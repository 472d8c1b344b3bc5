#include "shell/emberbox_menu.h"

#include "restore/bin_icon.h"
#include "shred/shred_all.h"

namespace emberbox::shell {

HRESULT TEmberboxMenu::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) { return data ? S_OK : E_INVALIDARG; }

HRESULT TEmberboxMenu::QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT, UINT) {
  return platform::ComCall([&]() -> HRESULT {
    if (restore::IsBinEmpty()) return 0;
    if (!InsertMenuA(menu, index, MF_BYPOSITION | MF_SEPARATOR, first_command, "---")) return 0;
    if (!InsertMenuA(menu, index + 1, MF_BYPOSITION, first_command + 1, kEmberizeAllText)) return 1;
    return 2;
  });
}

HRESULT TEmberboxMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  return platform::ComCall([&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    // A verb string is a pointer: its low word says nothing about the offset, and must never start
    // the shred.
    const auto verb = reinterpret_cast<std::uintptr_t>(info->lpVerb);
    if (verb >> 16 == 0 && (verb & 0xFFFF) == 1) shred::ShredAllItems(nullptr);
    return S_OK;
  });
}

HRESULT TEmberboxMenu::GetCommandString(std::uintptr_t, UINT, UINT*, LPSTR, UINT) { return E_NOTIMPL; }

}  // namespace emberbox::shell
