// What the drag tests share: a machine with binned items, a view that owns the drag, a drop target
// that moves what is dropped into a folder as a file manager does, and drags played through OLE's loop.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/drop_files.h"
#include "platform/shell/shell_file_operation.h"
#include "restore/drag_interface.h"
#include "store/bin_folders.h"
#include "store/shred_item.h"
#include "testing/temp_machine.h"

namespace emberbox::restore {

inline store::TShredItem Record(const std::string& original, const std::string& stored) {
  store::TShredItem item{};
  store::SetShredField(item.OriginalPath, original);
  store::SetShredField(item.StoredPath, stored);
  return item;
}

// The bin view, as far as the drag sees it.
class TestOwner : public TDragOwner {
 public:
  std::vector<store::TShredItem> SelectedShredItems() override { return selected; }
  void StartTidyTimer() override { ++timer_starts; }
  std::vector<store::TShredItem> selected;
  int timer_starts = 0;
};

// Moves what is dropped into `folder` under the mapped names (FileNameMap), as a Windows folder does.
class FolderDropTarget : public platform::Implements<platform::TInterfacedObject, IDropTarget> {
 public:
  explicit FolderDropTarget(std::string folder) : folder_(std::move(folder)) {}
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_MOVE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_MOVE;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    FORMATETC list{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FORMATETC map{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileNameMap")), nullptr, DVASPECT_CONTENT, -1,
                  TYMED_HGLOBAL};
    STGMEDIUM paths{}, names{};
    if (data->GetData(&list, &paths) != S_OK || data->GetData(&map, &names) != S_OK) return E_FAIL;
    std::vector<std::string> from = platform::DropFileNames(paths.hGlobal);
    std::string from_list, to_list;
    const char* name = static_cast<const char*>(GlobalLock(names.hGlobal));
    for (size_t i = 0; i < from.size() && i < take; ++i, name += std::strlen(name) + 1) {
      from_list += from[i] + '\0';
      to_list += folder_ + "\\" + name + '\0';
    }
    GlobalUnlock(names.hGlobal);
    ReleaseStgMedium(&paths);
    ReleaseStgMedium(&names);
    SHFILEOPSTRUCTA move{};
    move.wFunc = FO_MOVE;
    from_list += '\0';
    to_list += '\0';
    move.pFrom = from_list.c_str();
    move.pTo = to_list.c_str();
    move.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION;
    *effect = SHFileOperationA(&move) == 0 ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    return S_OK;
  }
  int drops = 0;
  size_t take = 1000;  // how many of the dropped items it moves

 private:
  std::string folder_;
};

// Plays each drag through OLE's loop: the moments `moments` gives, in order.
class PlayedDrags {
 public:
  explicit PlayedDrags(std::function<std::vector<platform::DragMoment>()> moments) {
    before_ = platform::SetDragBackend([moments](IDataObject* data, IDropSource* source, DWORD ok, DWORD* effect) {
      std::vector<platform::DragMoment> played = moments();
      size_t next = 0;
      return platform::RunDragLoop(data, source, ok, effect, [&] {
        return next < played.size() ? played[next++] : platform::DragMoment{false, 0, nullptr, {0, 0}};
      });
    });
  }
  ~PlayedDrags() { platform::SetDragBackend(before_); }

 private:
  platform::DragBackend before_;
};

}  // namespace emberbox::restore
