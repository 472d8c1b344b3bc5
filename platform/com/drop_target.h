// OLE drag and drop, the receiving side: IDropTarget, which a window or a shell item hands out to be
// dragged onto, with the effects and key states a drag carries. Declarations only: whoever drives a
// drag (the shell, the command line) calls them; the targets implement them.
//
// One drag runs DragEnter, any number of DragOver calls, then DragLeave or Drop. *effect comes in as
// the effects the source allows and goes out as the one the target would take.
#pragma once

#include "platform/com/data_object.h"

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

// The keys and buttons held during a drag.
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;

struct POINTL {
  LONG x;
  LONG y;
};

inline constexpr IID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IDropTarget : IUnknown {
  static constexpr const IID& iid = IID_IDropTarget;
  virtual HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
};
