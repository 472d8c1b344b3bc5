/*
 * SetKeyStateSource stores the callback atomically, so it can be swapped while other threads read
 * it; GetKeyState reports a down key as -128.
 */
#include "platform/shell/shell_view.h"

#include <atomic>

namespace {
std::atomic<bool (*)(int)> key_state_source{nullptr};
}  // namespace

SHORT GetKeyState(int virtual_key) {
  bool (*is_down)(int) = key_state_source.load();
  return is_down && is_down(virtual_key) ? static_cast<SHORT>(-128) : 0;
}

namespace emberbox::platform {
void SetKeyStateSource(bool (*is_down)(int virtual_key)) { key_state_source.store(is_down); }
}  // namespace emberbox::platform
