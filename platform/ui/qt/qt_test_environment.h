// Support for the widget tests of a test program: one QApplication for the whole program, drawn
// offscreen unless QT_QPA_PLATFORM says otherwise, whose event loop serves the process's windows; and
// SpinUntil, which handles events until a condition holds. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/ui/qt/window_serving.h"

namespace emberbox::platform::ui::qt {

class QtTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    ServeWindowsFromQt();
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "widget_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Registered once for the program, by whichever test file includes this first.
inline ::testing::Environment* const qt_test_environment =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

// Handles events until `done` holds or `limit` has passed; returns whether it holds.
template <typename Condition>
bool SpinUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace emberbox::platform::ui::qt
