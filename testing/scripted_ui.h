// Test support: the scripted window-library backend, installed for the life of the object.
#pragma once

#include <memory>

#include "platform/ui/scripted_backend.h"

namespace emberbox::testing {

class ScriptedUi {
 public:
  ScriptedUi() {
    auto backend = std::make_unique<platform::ui::ScriptedBackend>();
    backend_ = backend.get();
    platform::ui::SetBackend(std::move(backend));
  }
  ~ScriptedUi() { platform::ui::SetBackend(nullptr); }
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  platform::ui::ScriptedBackend* operator->() const { return backend_; }

 private:
  platform::ui::ScriptedBackend* backend_;
};

}  // namespace emberbox::testing
