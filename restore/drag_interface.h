// TDragInterface: what the bin's view offers when its selected items are dragged out, on the drag
// framework of gw_drag_source.h.
//
// Formats, each read afresh from the items selected at the moment of the request, in list order (while
// StartDragOut runs, from the items it staged, so that a list refilled during the drag by a refresh from
// elsewhere cannot change what is dropped):
//   CF_HDROP       a DROPFILES block (ANSI) listing each item's path (its stored path, or while a drag
//                  of StartDragOut runs, the staged path: drag_staging.h);
//   "FileNameMap"  each item's old name (the file-name part of its original path), ANSI;
//   "FileNameMapW" the same in UTF-16, answered on request on platform kind 3 but not enumerated.
// Name i of a map belongs to path i of the list, so a drop target that moves them gives each its old
// name back. Only moving is offered.
//
// The owner (the view form) tells which items are selected and starts its tidy timer; a drag that ends
// in a drop starts it (QueryContinueDrag), and the timer's handler calls TidyAfterDragOut
// (drag_tidy.h). Runs on the view's thread.
#pragma once

#include <string>
#include <vector>

#include "restore/gw_drag_source.h"
#include "store/shred_item.h"

namespace emberbox::restore {

// What the drag needs of the window it starts from.
class TDragOwner {
 public:
  // The records of the list's selected items, in list order.
  virtual std::vector<store::TShredItem> SelectedShredItems() = 0;
  // Starts the one-shot timer (about a second) whose handler calls TidyAfterDragOut.
  virtual void StartTidyTimer() = 0;

 protected:
  ~TDragOwner() = default;
};

class TDragInterface : public TGWDragAppInterface {
 public:
  explicit TDragInterface(TDragOwner& owner);

  // The drag of the selected items, as the list's mouse handler starts it: puts back what an earlier
  // drag left staged, stages the selected items under their old names, runs StartDrag with
  // DROPEFFECT_MOVE only, and puts the items back at once unless a drop target took them (after a drop
  // the tidy step puts back what the target left). StartDrag's answer.
  HRESULT StartDragOut();

  // The base's answer; a drop (DRAGDROP_S_DROP) also starts the owner's tidy timer.
  HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  HRESULT QueryGetData(const FORMATETC& format) override;
  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override;
  int GetFormatCount() override;  // 2
  void GetFormat(int index, FORMATETC& format) override;

 private:
  // The paths and old names of the selected items, as offered now.
  void Selected(std::vector<std::string>* paths, std::vector<std::string>* names);

  TDragOwner& FOwner;
  // While StartDragOut runs: the items dragged, and the path offered for each.
  std::vector<store::TShredItem> FDragged;
  std::vector<std::string> FOffered;
};

}  // namespace emberbox::restore
