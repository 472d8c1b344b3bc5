// When a press and a move on the bin's item list start a drag: the list's mouse handlers hand their
// events here and start the drag (TDragInterface::StartDragOut) when MouseMove says so.
//
//   idle --left press on an item--> armed --move of more than 3 pixels either way--> drag (idle again)
// A release or a double click returns to idle. The events come in the order the toolkit delivers a
// double click: press, release, double click, release. The double click stands in for the second
// press, so no press follows it and nothing of it is left to skip: the next press is the person's own
// and arms as any press does. No toolkit: the handlers pass plain values.
#pragma once

namespace emberbox::restore {

enum class MouseButton { kLeft, kRight, kMiddle };

class ListDragState {
 public:
  // A press at (x, y); `on_item` when an item of the list lies under the point.
  void MouseDown(MouseButton button, bool on_item, int x, int y);
  // A move to (x, y): true when a drag is to start now (armed, and more than 3 pixels from the press
  // horizontally or vertically); it disarms.
  bool MouseMove(int x, int y);
  void MouseUp() { armed_ = false; }
  // The second press of a double click: it arms nothing, so moving on with the button held starts
  // no drag.
  void DoubleClick() { armed_ = false; }

  bool armed() const { return armed_; }

 private:
  bool armed_ = false;
  int press_x_ = 0;
  int press_y_ = 0;
};

}  // namespace emberbox::restore
