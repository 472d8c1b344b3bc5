#include "restore/list_drag_state.h"

#include <gtest/gtest.h>

namespace emberbox::restore {
namespace {

TEST(ListDragStateTest, APressOnAnItemAndAMovePastThreePixelsStartsADrag) {
  struct Case {
    const char* what;
    MouseButton button;
    bool on_item;
    int dx, dy;
    bool starts;
  } cases[] = {
      {"left on an item, 4 right", MouseButton::kLeft, true, 4, 0, true},
      {"left on an item, 4 up", MouseButton::kLeft, true, 0, -4, true},
      {"left on an item, 3 both ways", MouseButton::kLeft, true, 3, 3, false},
      {"left on empty space", MouseButton::kLeft, false, 10, 10, false},
      {"right on an item", MouseButton::kRight, true, 10, 10, false},
  };
  for (const Case& c : cases) {
    ListDragState state;
    state.MouseDown(c.button, c.on_item, 50, 60);
    EXPECT_EQ(state.MouseMove(50 + c.dx, 60 + c.dy), c.starts) << c.what;
    if (c.starts) {
      EXPECT_FALSE(state.MouseMove(80, 90)) << c.what << ": one press starts one drag at most";
    }
  }
}

TEST(ListDragStateTest, AReleaseOrADoubleClickDisarms) {
  ListDragState state;
  state.MouseDown(MouseButton::kLeft, true, 0, 0);
  state.MouseUp();
  EXPECT_FALSE(state.MouseMove(10, 0));

  // A double click as the toolkit delivers it: press, release, the double click in place of the
  // second press, release. Moving on with the button held starts nothing.
  state.MouseDown(MouseButton::kLeft, true, 0, 0);
  state.MouseUp();
  state.DoubleClick();
  EXPECT_FALSE(state.MouseMove(10, 0));
  state.MouseUp();
  // The next press is the person's own: it arms from its own point, and a move starts the drag.
  state.MouseDown(MouseButton::kLeft, true, 100, 100);
  EXPECT_FALSE(state.MouseMove(102, 102));
  EXPECT_TRUE(state.MouseMove(96, 100));
}

}  // namespace
}  // namespace emberbox::restore
