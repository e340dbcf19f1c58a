// What the Win32 tests need to know about the system they run on, and the
// serial lines that the test command offers them.
#pragma once

#include <optional>
#include <string>

namespace ranvel::testing {

// True under Wine, which differs from Windows in a few things the tests
// then leave alone (sharing, EvtChar, the message texts).
bool RunningUnderWine();

// The COM name of a test line from the environment variable `variable`
// (RANVEL_TEST_FRAMES_PORT: a line that carries a frame every 100 ms;
// RANVEL_TEST_SILENT_PORT: a line that stays silent); nothing when unset.
std::optional<std::string> TestLine(const char* variable);

}  // namespace ranvel::testing
