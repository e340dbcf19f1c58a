// Serial operations as tests that call a backend directly use them: the open
// the port connection makes, a read's outcome, time-out records.
#pragma once

#include <chrono>
#include <string>

#include "platform/SerialBackend.h"

namespace ranvel::testing {

struct ReadResult {
  platform::BOOL ok = platform::FALSE;
  platform::DWORD error = 0;
  std::string bytes;
  std::chrono::milliseconds elapsed{};
};

// "\\.\NAME" opened as the port connection opens it, unless told otherwise.
inline platform::HANDLE OpenDevice(platform::SerialBackend& serial, const std::string& name,
                                   platform::DWORD access = platform::GENERIC_READ,
                                   platform::DWORD flags = platform::FILE_ATTRIBUTE_NORMAL) {
  return serial.CreateFileA(("\\\\.\\" + name).c_str(), access, 0, nullptr, platform::OPEN_EXISTING,
                            flags, platform::NO_HANDLE);
}

constexpr platform::COMMTIMEOUTS Timeouts(platform::DWORD interval, platform::DWORD multiplier,
                                          platform::DWORD constant) {
  platform::COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = interval;
  t.ReadTotalTimeoutMultiplier = multiplier;
  t.ReadTotalTimeoutConstant = constant;
  return t;
}

// The program's own read time-outs: 5 x 64 + 100 = 420 ms for 64 bytes.
inline constexpr platform::COMMTIMEOUTS kInstrumentTimeouts = Timeouts(65535, 5, 100);

}  // namespace ranvel::testing
