/*
 * Answers GetKeyState's queries for Shift, Control and Alt through Qt: from the modifiers of the
 * key event being handed on, else from Qt's live query.
 */
#include "platform/ui/qt/key_state.h"

#include <QGuiApplication>

#include "platform/shell/shell_view.h"

namespace emberbox::platform::ui::qt {

namespace {

constexpr int kShift = 0x10, kMenu = 0x12;

// Set while a key event is handed on; used on the user-interface thread only.
bool in_event = false;
Qt::KeyboardModifiers event_modifiers;

bool IsDown(int virtual_key) {
  const Qt::KeyboardModifiers held = in_event ? event_modifiers : QGuiApplication::queryKeyboardModifiers();
  switch (virtual_key) {
    case kShift: return held.testFlag(Qt::ShiftModifier);
    case VK_CONTROL: return held.testFlag(Qt::ControlModifier);
    case kMenu: return held.testFlag(Qt::AltModifier);
    // Any other key reads as up.
    default: return false;
  }
}

}  // namespace

void InstallQtKeyState() { SetKeyStateSource(IsDown); }

// The outer scope's state is saved so that nested scopes restore it on exit rather than clearing
// it.
KeyEventScope::KeyEventScope(Qt::KeyboardModifiers modifiers) : had_(in_event), previous_(event_modifiers) {
  in_event = true;
  event_modifiers = modifiers;
}

KeyEventScope::~KeyEventScope() {
  in_event = had_;
  event_modifiers = previous_;
}

}  // namespace emberbox::platform::ui::qt
