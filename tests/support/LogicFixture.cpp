/*
 * Sets the logic's module-level variables to their start values before and after each test, so
 * that nothing carries over.
 */
#include "tests/support/LogicFixture.h"

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "port/PortConnection.h"

namespace ranvel::testing {

void ResetLogicState() {
  // Only forgotten: no CloseHandle goes to the backend.
  PortHandle = platform::NO_HANDLE;
  PortName.clear();
  PortDcb = {};
  PortTimeouts = {};
  Running = 0;
  BytesRead = 0;
  FrameText.clear();
  ValueBx.clear();
  ValueBy.clear();
  ValueBz.clear();
  ValueB.clear();
}

LogicFixture::LogicFixture() { ResetLogicState(); }

LogicFixture::~LogicFixture() { ResetLogicState(); }

}  // namespace ranvel::testing
