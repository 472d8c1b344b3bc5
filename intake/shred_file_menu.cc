#include "intake/shred_file_menu.h"

#include "intake/confirm_send.h"
#include "intake/send_to_bin.h"
#include "platform/com/drop_files.h"
#include "store/bin_folders.h"

namespace emberbox::intake {

using platform::ComCall;

HRESULT TShredFileMenu::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) {
  return ComCall([&]() -> HRESULT {
    if (!data) return E_INVALIDARG;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    HRESULT hr = data->QueryGetData(&format);
    if (FAILED(hr)) return hr;
    STGMEDIUM medium{};
    hr = data->GetData(&format, &medium);
    if (FAILED(hr)) return hr;
    paths_.clear();
    // Each name whole: a long path cut to a fixed buffer could name another item than the one chosen.
    std::vector<std::string> names = platform::DropFileNames(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    for (std::string& name : names) {
      if (name.size() > 3) paths_.push_back(std::move(name));
    }
    return paths_.empty() ? E_FAIL : S_OK;
  });
}

HRESULT TShredFileMenu::QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT, UINT) {
  return ComCall([&]() -> HRESULT {
    return InsertMenuA(menu, index, MF_BYPOSITION, first_command, kSendToEmberboxText) ? 1 : 0;
  });
}

HRESULT TShredFileMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  return ComCall([&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    const auto verb = reinterpret_cast<std::uintptr_t>(info->lpVerb);
    if (verb >> 16 != 0) return E_FAIL;
    if ((verb & 0xFFFF) != 0) return E_INVALIDARG;
    if (!ConfirmSend(paths_, {})) return S_OK;
    // The bin folders are made here as the host's send makes them: nothing else may have made them
    // yet on a machine whose bin was never opened, and a send into a missing folder moves nothing.
    store::PrepareBinFolders();
    SendToBin(true, paths_, nullptr, true);
    return S_OK;
  });
}

HRESULT TShredFileMenu::GetCommandString(std::uintptr_t, UINT, UINT*, LPSTR, UINT) { return E_NOTIMPL; }

}  // namespace emberbox::intake
