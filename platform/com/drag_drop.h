// OLE drag and drop, the source's side: IDropSource, DoDragDrop, and the loop that drives one drag
// between a source and the drop targets under the pointer.
//
// DoDragDrop hands the drag to the drag backend that the process's window toolkit installs (the Qt
// backend makes a real drag of it, platform/ui/qt/qt_drag.h); with none installed a drag ends at once
// as cancelled (DRAGDROP_S_CANCEL, no effect), so a program without windows never blocks in one.
// RunDragLoop is OLE's own loop over moments of input: a backend that sees each moment (a test, a
// scripted run) drives real IDropTarget objects through it.
//
// Everything runs on the caller's thread, which the drag blocks until it ends.
#pragma once

#include <functional>

#include "platform/com/drop_target.h"

constexpr HRESULT DRAGDROP_S_DROP = MakeHresult(0x00040100);
constexpr HRESULT DRAGDROP_S_CANCEL = MakeHresult(0x00040101);
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = MakeHresult(0x00040102);

inline constexpr IID IID_IDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IDropSource : IUnknown {
  static constexpr const IID& iid = IID_IDropSource;
  // S_OK to go on, DRAGDROP_S_DROP to drop now, DRAGDROP_S_CANCEL to give the drag up.
  virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) = 0;
  // The cursor for `effect`: DRAGDROP_S_USEDEFAULTCURSORS leaves it to the system.
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// Drags `data` until it is dropped or cancelled: DRAGDROP_S_DROP with *effect the one the target took
// (within `ok_effects`; DROPEFFECT_NONE when nothing took it), DRAGDROP_S_CANCEL with DROPEFFECT_NONE,
// E_INVALIDARG for a null argument, or an error the source or the backend answered.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect);

namespace emberbox::platform {

// What carries a drag out: called by DoDragDrop with its arguments (never null), answers as it does.
using DragBackend = std::function<HRESULT(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect)>;

// Installs `backend` for the process and returns the one it replaces; an empty one removes it.
DragBackend SetDragBackend(DragBackend backend);

// One moment of a drag as the input saw it: the buttons and keys held (MK_*), whether Esc was
// pressed, the drop target under the pointer (null: none) and where the pointer is.
struct DragMoment {
  bool escape = false;
  DWORD key_state = MK_LBUTTON;
  IDropTarget* target = nullptr;
  POINTL point{0, 0};
};

// OLE's loop: for each moment from `next` the source's QueryContinueDrag is asked first. S_OK: when the
// target under the pointer changed, the old one gets DragLeave and the new one DragEnter, else the
// current one DragOver; the effect it takes (masked by `ok_effects`) goes to GiveFeedback. DRAGDROP_S_DROP:
// the current target, when it would take something, gets Drop (else DragLeave) and the loop ends with
// the effect it took. DRAGDROP_S_CANCEL or an error: the current target gets DragLeave and the loop ends
// with no effect. A target is held (AddRef) while it is the current one. `next` must end the drag
// eventually (a moment without MK_LBUTTON, or with Esc, does with the usual sources).
HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect,
                    const std::function<DragMoment()>& next);

}  // namespace emberbox::platform
