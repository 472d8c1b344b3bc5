// TDropShred: the drop target of the bin. Files and folders dragged onto the bin's desktop icon (or
// into the open bin) are sent to the bin.
//
// It accepts any drag that offers a file list (CF_HDROP) and always proposes the move effect, whatever
// keys are held and whatever the source allows; a drag without a file list shows no effect. The drop
// hands the data object to the send, which asks the send question and moves what it can. Used on the
// thread that drives the drag; the drop runs the whole send before it returns.
#pragma once

#include "platform/com/com_object.h"
#include "platform/com/drop_target.h"

namespace emberbox::shell {

// Whether a data object can be dropped on the bin: it offers a file list (CF_HDROP, global memory).
// The data object is held for the call only.
struct DropVerdict {
  bool accept = false;
  DWORD effect = DROPEFFECT_NONE;  // DROPEFFECT_MOVE when accepted
  HRESULT result = S_OK;           // always S_OK
};
DropVerdict CanAcceptDrop(IDataObject* data);
// The effect shown for a drag with that verdict: DROPEFFECT_MOVE when accepted, else none.
DropVerdict ChooseDropEffect(bool accept);

class TDropShred : public platform::Implements<platform::TInterfacedObject, IDropTarget> {
 public:
  // `folder` (may be null) is the object that made the target; it is held (AddRef) for the target's
  // whole life, so the folder outlives every drop target made from it.
  explicit TDropShred(IUnknown* folder);

  // Takes the verdict of CanAcceptDrop and shows its effect. S_OK.
  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  // Shows the effect of the last DragEnter's verdict (none before any DragEnter). S_OK.
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  // Nothing; the verdict stays. S_OK.
  HRESULT DragLeave() override;
  // Sends the data object's paths to the bin, asking first, and refreshes the icon. S_OK with *effect
  // left as passed in when the data object yielded a path; E_FAIL, DROPEFFECT_NONE and an icon refresh
  // when it yielded none. The verdict of DragEnter is not looked at: the send decides by the paths.
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

  bool Accept() const { return accept_; }

 private:
  ~TDropShred() override;

  bool accept_ = false;
  IUnknown* folder_;
};

}  // namespace emberbox::shell
