// Where windows lie on the screen: MapWindowPoints converts points between the coordinates of two
// windows of this process (or the screen's, for a null window). Windows have no places of their own
// here; the toolkit that draws them tells where each one's top left corner is on the screen
// (SetWindowOriginSource). A window it does not draw, and every window while no toolkit tells, lies
// at the screen's origin. Called on the user-interface thread.
#pragma once

#include "platform/base/windef.h"

struct POINT;  // platform/com/drop_files.h

// Adds to each of the `count` points the offset from `from`'s coordinates to `to`'s (a RECT may be
// passed as two points). Returns the offset, horizontal in the low word and vertical in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

namespace emberbox::platform {

// `origin` gives a window's top left corner in screen coordinates, false when it does not draw it;
// null: no toolkit tells.
void SetWindowOriginSource(bool (*origin)(HWND window, LONG* x, LONG* y));

}  // namespace emberbox::platform
