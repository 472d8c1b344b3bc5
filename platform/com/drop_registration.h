// The drop targets of windows: RegisterDragDrop names the IDropTarget that takes drops on a window of
// this process, RevokeDragDrop takes it away again, and whoever drives a drag onto a window (a desktop
// shell hosting the window) asks RegisteredDropTarget for it. Thread-safe; the registry holds one
// reference to each registered target.
#pragma once

#include "platform/com/drop_target.h"

constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);

// S_OK; E_INVALIDARG for a null target, DRAGDROP_E_INVALIDHWND for a null window,
// DRAGDROP_E_ALREADYREGISTERED when the window has a target already.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// S_OK, releasing the target; DRAGDROP_E_NOTREGISTERED when the window has none.
HRESULT RevokeDragDrop(HWND window);

namespace emberbox::platform {

// The target registered on `window`, with a reference for the caller; null when there is none.
IDropTarget* RegisteredDropTarget(HWND window);

}  // namespace emberbox::platform
