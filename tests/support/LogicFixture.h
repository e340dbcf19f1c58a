// A test fixture for the logic: a fresh fake serial layer in use, a recorder
// bound to the output texts, and the module-level state as at start.
#pragma once

#include <gtest/gtest.h>

#include "platform/fake/FakeSerial.h"
#include "tests/support/RecordingOutput.h"

namespace ranvel::testing {

// Puts every module-level variable back as at program start.
void ResetLogicState();

class LogicFixture : public ::testing::Test {
 protected:
  LogicFixture();
  ~LogicFixture() override;

  platform::FakeSerial fake;
  RecordingOutput out;

 private:
  platform::UseSerialBackend useFake_{fake};
  BindOutputTexts bindOut_{out};
};

}  // namespace ranvel::testing
