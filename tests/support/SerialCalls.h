// Serial operations as tests that call a backend directly use them: the open
// the port connection makes, a read's outcome, time-out records.
#pragma once

#include <algorithm>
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

// One read of up to `size` bytes on this thread, timed; a failed read that
// claims bytes says so in place of them.
inline ReadResult ReadFrom(platform::SerialBackend& serial, platform::HANDLE h,
                           platform::DWORD size) {
  std::string buffer(size, '\0');
  platform::DWORD got = 12345;
  ReadResult r;
  serial.SetLastError(0);
  const auto start = std::chrono::steady_clock::now();
  r.ok = serial.ReadFile(h, buffer.data(), size, &got, nullptr);
  r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  r.error = r.ok ? 0 : serial.GetLastError();
  r.bytes = buffer.substr(0, std::min(got, size));
  if (got != 0 && !r.ok) r.bytes = "<a failed read claimed " + std::to_string(got) + " bytes>";
  return r;
}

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
