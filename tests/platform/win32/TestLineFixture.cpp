/*
 * Opens a serial line by name for as long as an object lives, and hands tests the two line names
 * found by the set-up.
 */
#include "tests/platform/win32/TestLineFixture.h"

#include "tests/platform/win32/WineHost.h"

namespace ranvel::testing {

using namespace platform;

// The device prefix is needed for ports above COM9: COM37 is opened as \\.\COM37. Share mode 0
// asks for exclusive use.
OpenedLine::OpenedLine(const std::string& name)
    : handle_(CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, NO_HANDLE)) {}

OpenedLine::~OpenedLine() {
  if (open()) CloseHandle(handle_);
}

// Tests both values, so the destructor passes neither to CloseHandle.
bool OpenedLine::open() const { return handle_ != NO_HANDLE && handle_ != INVALID_HANDLE_VALUE; }

void TestLineFixture::SetUp() {
  const auto frames = TestLine("RANVEL_TEST_FRAMES_PORT");
  const auto silent = TestLine("RANVEL_TEST_SILENT_PORT");
  if (!frames || !silent)
    GTEST_SKIP() << "no test lines: tools/test-wine.sh offers them in "
                    "RANVEL_TEST_FRAMES_PORT and RANVEL_TEST_SILENT_PORT";
  framesLine = *frames;
  silentLine = *silent;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace ranvel::testing
