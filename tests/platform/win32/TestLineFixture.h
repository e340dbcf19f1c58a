// A fixture for tests on the test command's serial lines: skips when the
// lines are not offered, and opens a line as the program does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/SerialApi.h"

namespace ranvel::testing {

// "Bx: 12.34 ..." as the frames line sends it, every 100 ms.
inline constexpr char kLineFrame[] = "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n";

// The program's read time-outs: a read of 64 bytes ends after 420 ms at most.
inline constexpr platform::COMMTIMEOUTS kProgramTimeouts{65535, 5, 100, 0, 0};

// Holds a handle opened as the program opens its port; closes it at the end.
class OpenedLine {
 public:
  explicit OpenedLine(const std::string& name);
  ~OpenedLine();
  OpenedLine(const OpenedLine&) = delete;
  OpenedLine& operator=(const OpenedLine&) = delete;

  platform::HANDLE handle() const { return handle_; }
  bool open() const;

 private:
  platform::HANDLE handle_;
};

class TestLineFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string framesLine;
  std::string silentLine;
};

// Milliseconds since `start` on the steady clock.
long long MillisecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace ranvel::testing
