/*
 * Decides whether a drag onto the bin carries a file list, and runs the drop. CanAcceptDrop only
 * asks the data object whether CF_HDROP is available in global memory. DragEnter stores that
 * verdict in accept_, and DragOver replays it through ChooseDropEffect, so the shown effect
 * changes only at the next DragEnter. Drop ignores the verdict and hands the data object to
 * intake::SendToBin; when that fails, it reports no effect and refreshes the bin icon.
 */
#include "shell/drop_shred.h"

#include "intake/send_to_bin.h"
#include "restore/bin_icon.h"

namespace emberbox::shell {

DropVerdict CanAcceptDrop(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (!data || FAILED(data->QueryGetData(&format))) return {false, DROPEFFECT_NONE, S_OK};
  return {true, DROPEFFECT_MOVE, S_OK};
}

DropVerdict ChooseDropEffect(bool accept) {
  return {accept, accept ? DROPEFFECT_MOVE : DROPEFFECT_NONE, S_OK};
}

TDropShred::TDropShred(IUnknown* folder) : folder_(folder) {
  if (folder_) folder_->AddRef();
}

TDropShred::~TDropShred() {
  if (folder_) folder_->Release();
}

HRESULT TDropShred::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  const DropVerdict verdict = CanAcceptDrop(data);
  accept_ = verdict.accept;
  if (effect) *effect = verdict.effect;
  return verdict.result;
}

HRESULT TDropShred::DragOver(DWORD, POINTL, DWORD* effect) {
  const DropVerdict verdict = ChooseDropEffect(accept_);
  if (effect) *effect = verdict.effect;
  return verdict.result;
}

HRESULT TDropShred::DragLeave() { return S_OK; }

HRESULT TDropShred::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  return platform::ComCall([&]() -> HRESULT {
    if (intake::SendToBin(false, {}, data, true)) return S_OK;
    if (effect) *effect = DROPEFFECT_NONE;
    restore::UpdateIcon();
    return E_FAIL;
  });
}

}  // namespace emberbox::shell
