/*
 * Decides from press and move events when a list drag starts: a left press on an item arms, and
 * one move past the threshold fires.
 */
#include "restore/list_drag_state.h"

#include <cstdlib>

namespace emberbox::restore {

namespace {
constexpr int kDragThreshold = 3;
}

void ListDragState::MouseDown(MouseButton button, bool on_item, int x, int y) {
  armed_ = button == MouseButton::kLeft && on_item;
  press_x_ = x;
  press_y_ = y;
}

bool ListDragState::MouseMove(int x, int y) {
  if (!armed_) return false;
  // Staying armed needs both distances within 3, so a move of (3, 3) starts nothing and one of (4,
  // 0) starts the drag.
  if (std::abs(x - press_x_) <= kDragThreshold && std::abs(y - press_y_) <= kDragThreshold) return false;
  armed_ = false;
  return true;
}

}  // namespace emberbox::restore
