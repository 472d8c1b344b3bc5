// MapWindowPoints moves points between windows by the offset of their origins, as the toolkit that
// draws them places them; windows it does not draw lie at the screen's origin.
#include "platform/windows/window_places.h"

#include <gtest/gtest.h>

#include "platform/com/drop_files.h"

namespace emberbox::platform {
namespace {

HWND const kToolbar = reinterpret_cast<HWND>(0x10);
HWND const kView = reinterpret_cast<HWND>(0x20);

bool Origins(HWND window, LONG* x, LONG* y) {
  if (window == kToolbar) *x = 100, *y = 40;
  else if (window == kView) *x = 10, *y = 90;
  else return false;
  return true;
}

TEST(WindowPlacesTest, PointsMoveByTheOffsetBetweenTheWindowsOrigins) {
  struct Case {
    HWND from, to;
    LONG dx, dy;
  } cases[] = {
      {kToolbar, nullptr, 100, 40},                           // to the screen
      {nullptr, kToolbar, -100, -40},                         // from the screen
      {kToolbar, kView, 90, -50},                             // between two drawn windows
      {reinterpret_cast<HWND>(0x30), nullptr, 0, 0},          // one not drawn lies at the origin
  };
  SetWindowOriginSource(Origins);
  for (const Case& c : cases) {
    POINT corners[2] = {{1, 2}, {30, 20}};  // a RECT's two corners
    const int offset = MapWindowPoints(c.from, c.to, corners, 2);
    EXPECT_EQ(corners[0].x, 1 + c.dx);
    EXPECT_EQ(corners[0].y, 2 + c.dy);
    EXPECT_EQ(corners[1].x, 30 + c.dx);
    EXPECT_EQ(corners[1].y, 20 + c.dy);
    EXPECT_EQ(static_cast<short>(offset & 0xFFFF), c.dx);
    EXPECT_EQ(static_cast<short>((offset >> 16) & 0xFFFF), c.dy);
  }
  // With no toolkit telling, every window lies at the screen's origin.
  SetWindowOriginSource(nullptr);
  POINT point{5, 6};
  MapWindowPoints(kToolbar, kView, &point, 1);
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 6);
}

}  // namespace
}  // namespace emberbox::platform
