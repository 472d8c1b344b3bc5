/*
 * Supplies the data for a drag that takes the bin's selected items out. The file list and the
 * old-name maps are built on each request, from the items StartDragOut holds or from the owner's
 * current selection. StartDragOut stages the items and keeps them with their offered paths while
 * StartDrag runs, then clears both and puts the items back unless a drop took effect. GetData
 * answers only what QueryGetData accepts.
 */
#include "restore/drag_interface.h"

#include <cstring>

#include "platform/base/version.h"
#include "platform/com/drop_files.h"
#include "restore/drag_staging.h"
#include "store/index_file.h"

namespace emberbox::restore {

namespace {

constexpr UINT GMEM_DDESHARE = 0x2000;

CLIPFORMAT MapFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap")); }
CLIPFORMAT MapWFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMapW")); }

// Reads a fixed 260-byte record field up to its first NUL, or all 260 bytes when it has none, then
// trims it.
std::string Field(const char (&field)[260]) { return store::TrimPath(std::string_view(field, strnlen(field, 260))); }

}  // namespace

TDragInterface::TDragInterface(TDragOwner& owner) : FOwner(owner) {}

HRESULT TDragInterface::StartDragOut() {
  // Anything an earlier drag left staged is put back before new items are staged.
  PutBackStagedItems();
  const std::vector<store::TShredItem> items = FOwner.SelectedShredItems();
  if (items.empty()) return DRAGDROP_S_CANCEL;
  FOffered = StageForDragOut(items);
  FDragged = items;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = StartDrag(DROPEFFECT_MOVE, &effect);
  FDragged.clear();
  FOffered.clear();
  // A cancelled or failed drag, or a drop whose effect is none, brings the staged items back now;
  // after a real drop they stay for the tidy step.
  if (result != DRAGDROP_S_DROP || effect == DROPEFFECT_NONE) PutBackStagedItems();
  return result;
}

HRESULT TDragInterface::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  const HRESULT answer = TGWDragAppInterface::QueryContinueDrag(escape_pressed, key_state);
  if (answer == DRAGDROP_S_DROP) FOwner.StartTidyTimer();
  return answer;
}

HRESULT TDragInterface::QueryGetData(const FORMATETC& format) {
  // tymed must be exactly TYMED_HGLOBAL, so a mask that also allows other media is refused.
  if (format.dwAspect != DVASPECT_CONTENT || format.tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
  if (format.cfFormat == CF_HDROP || format.cfFormat == MapFormat()) return S_OK;
  if (format.cfFormat == MapWFormat() && platform::PlatformKind() == 3) return S_OK;
  return DV_E_FORMATETC;
}

void TDragInterface::Selected(std::vector<std::string>* paths, std::vector<std::string>* names) {
  const std::vector<store::TShredItem> items = FDragged.empty() ? FOwner.SelectedShredItems() : FDragged;
  for (size_t i = 0; i < items.size(); ++i) {
    // The staged path is used only while a drag runs; otherwise, or past the end of FOffered, the
    // record's stored path is offered.
    paths->push_back(i < FOffered.size() && !FDragged.empty() ? FOffered[i] : Field(items[i].StoredPath));
    names->emplace_back(store::DisplayNameOf(Field(items[i].OriginalPath)));
  }
}

HRESULT TDragInterface::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
  medium.tymed = TYMED_HGLOBAL;
  std::vector<std::string> paths, names;
  Selected(&paths, &names);
  const std::string block = format.cfFormat == CF_HDROP
                                ? platform::DropFilesBlock(paths, platform::DropForm::kAnsi)
                                : platform::NameMapBlock(names, format.cfFormat == MapWFormat());
  // Without GMEM_MOVEABLE the block is fixed, so the handle is its address and can be written
  // without locking.
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, block.size());
  if (!memory) return DV_E_FORMATETC;
  std::memcpy(memory, block.data(), block.size());
  medium.hGlobal = memory;
  return S_OK;
}

int TDragInterface::GetFormatCount() { return 2; }

void TDragInterface::GetFormat(int index, FORMATETC& format) {
  if (index == 0) format = FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // Any other index leaves the format untouched; the wide map is never enumerated.
  if (index == 1) format = FORMATETC{MapFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

}  // namespace emberbox::restore
