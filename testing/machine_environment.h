// Test support: one temporary machine for a whole test program, for code under test that makes
// windows of the machine (message boxes, modal forms are windows while they are shown) outside any
// one test's own machine: the tests' machine, never the user's.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testing/temp_machine.h"

namespace emberbox::testing {

class MachineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { machine_ = std::make_unique<TempMachine>(); }
  void TearDown() override { machine_.reset(); }

 private:
  std::unique_ptr<TempMachine> machine_;
};

// Registers the machine for the test program (call once, at namespace scope).
inline ::testing::Environment* AddMachineEnvironment() {
  return ::testing::AddGlobalTestEnvironment(new MachineEnvironment);
}

}  // namespace emberbox::testing
