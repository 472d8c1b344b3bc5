/*
 * Keeps the process's drag backend in a function-local static guarded by a mutex, drives OLE's
 * drag loop over moments a caller supplies, and implements DoDragDrop on top of the backend.
 * DoDragDrop copies the backend under the lock and calls the copy after the lock is released. A
 * backend can therefore call SetDragBackend without deadlocking, and another thread replacing the
 * backend does not destroy the function while it runs.
 */
#include "platform/com/drag_drop.h"

#include <mutex>
#include <utility>

namespace emberbox::platform {

namespace {

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

DragBackend& Backend() {
  static DragBackend backend;
  return backend;
}

}  // namespace

DragBackend SetDragBackend(DragBackend backend) {
  std::lock_guard lock(BackendMutex());
  // std::exchange installs the new backend and hands back the old one in one locked step.
  return std::exchange(Backend(), std::move(backend));
}

HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect,
                    const std::function<DragMoment()>& next) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // current holds a reference from DragEnter until DragLeave or Drop. taken is the last masked
  // effect, and it decides whether a drop reaches the target.
  IDropTarget* current = nullptr;
  DWORD taken = DROPEFFECT_NONE;
  auto leave = [&] {
    if (!current) return;
    current->DragLeave();
    current->Release();
    current = nullptr;
  };
  for (;;) {
    const DragMoment moment = next();
    const HRESULT answer = source->QueryContinueDrag(moment.escape ? TRUE : FALSE, moment.key_state);
    if (answer == DRAGDROP_S_DROP) {
      // Only a target whose last answer took an allowed effect gets Drop; otherwise it gets
      // DragLeave. A failed Drop counts as no effect, and the reply is masked again by ok_effects.
      if (current && taken != DROPEFFECT_NONE) {
        DWORD dropped = ok_effects;
        if (FAILED(current->Drop(data, moment.key_state, moment.point, &dropped))) dropped = DROPEFFECT_NONE;
        current->Release();
        current = nullptr;
        *effect = dropped & ok_effects;
      } else {
        leave();
      }
      return DRAGDROP_S_DROP;
    }
    if (answer != S_OK) {
      leave();
      // Any other success code from the source counts as a cancel, while errors are passed through
      // unchanged.
      return answer == DRAGDROP_S_CANCEL || FAILED(answer) ? answer : DRAGDROP_S_CANCEL;
    }
    DWORD offered = ok_effects;
    // Moving from mover to copier gives mover DragLeave and copier DragEnter with offered set to
    // ok_effects (MOVE). copier keeps COPY & MOVE = 0, so feedback is 0.
    if (moment.target != current) {
      leave();
      if (moment.target) {
        current = moment.target;
        current->AddRef();
        if (FAILED(current->DragEnter(data, moment.key_state, moment.point, &offered))) offered = DROPEFFECT_NONE;
      } else {
        offered = DROPEFFECT_NONE;
      }
    } else if (current) {
      if (FAILED(current->DragOver(moment.key_state, moment.point, &offered))) offered = DROPEFFECT_NONE;
    } else {
      offered = DROPEFFECT_NONE;
    }
    taken = offered & ok_effects;
    source->GiveFeedback(taken);
  }
}

}  // namespace emberbox::platform

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect) {
  // Clearing the effect before the argument check means a valid effect pointer reads
  // DROPEFFECT_NONE on every early return.
  if (effect) *effect = DROPEFFECT_NONE;
  if (!data || !source || !effect) return E_INVALIDARG;
  emberbox::platform::DragBackend backend;
  {
    std::lock_guard lock(emberbox::platform::BackendMutex());
    // The copy is taken under the lock but called outside it.
    backend = emberbox::platform::Backend();
  }
  if (!backend) return DRAGDROP_S_CANCEL;
  return emberbox::platform::ComCall([&] { return backend(data, source, ok_effects, effect); });
}
