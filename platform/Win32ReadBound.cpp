#include "platform/Win32ReadBound.h"

namespace ranvel::platform {

namespace {

// ReadIntervalTimeout MAXDWORD with no total time-out: return at once with
// what is queued.
bool ReturnsAtOnce(const COMMTIMEOUTS& t) {
  return t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
         t.ReadTotalTimeoutConstant == 0;
}

// ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD with a constant
// between them: return with the first byte, or empty after the constant.
bool ReturnsWithFirstByte(const COMMTIMEOUTS& t) {
  return t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
         t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
}

}  // namespace

std::optional<std::uint64_t> LongestReadWait(const COMMTIMEOUTS& t, DWORD count) {
  if (count == 0 || ReturnsAtOnce(t)) return 0;
  if (ReturnsWithFirstByte(t)) return t.ReadTotalTimeoutConstant;
  // The interval time-out starts only with the first byte, so only the total
  // bounds a read on a silent line.
  const std::uint64_t total =
      std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
  if (total == 0) return std::nullopt;
  return total;
}

COMMTIMEOUTS BoundedReadTimeouts(const COMMTIMEOUTS& t, DWORD count) {
  const std::optional<std::uint64_t> wait = LongestReadWait(t, count);
  if (wait && *wait <= kReadWaitLimitMs) return t;
  COMMTIMEOUTS bounded = t;
  if (!ReturnsWithFirstByte(t)) bounded.ReadTotalTimeoutMultiplier = 0;
  bounded.ReadTotalTimeoutConstant = kReadWaitLimitMs;
  return bounded;
}

}  // namespace ranvel::platform
