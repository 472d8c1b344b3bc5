// The keyboard as GetKeyState reads it in a Qt process: the modifier keys (VK_SHIFT, VK_CONTROL,
// VK_MENU) from Qt's view of the keyboard, or, while a key event is being handed on, from that event
// (KeyEventScope), whose modifiers are what the person held when they pressed the key.
#pragma once

#include <Qt>

namespace emberbox::platform::ui::qt {

// Makes GetKeyState read the keyboard through Qt.
void InstallQtKeyState();

class KeyEventScope {
 public:
  explicit KeyEventScope(Qt::KeyboardModifiers modifiers);
  ~KeyEventScope();
  KeyEventScope(const KeyEventScope&) = delete;
  KeyEventScope& operator=(const KeyEventScope&) = delete;

 private:
  bool had_;
  Qt::KeyboardModifiers previous_;
};

}  // namespace emberbox::platform::ui::qt
