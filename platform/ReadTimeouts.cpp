#include "platform/ReadTimeouts.h"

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

ReadWait ReadWaitOf(const COMMTIMEOUTS& t, DWORD count) {
  ReadWait wait;
  if (count == 0 || ReturnsAtOnce(t)) {
    wait.returnAtOnce = true;
    wait.total = 0;
    return wait;
  }
  if (ReturnsWithFirstByte(t)) {
    wait.returnOnFirstBytes = true;
    wait.total = t.ReadTotalTimeoutConstant;
    return wait;
  }
  const std::uint64_t total =
      std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
  if (total != 0) wait.total = total;
  if (t.ReadIntervalTimeout != 0) wait.interval = t.ReadIntervalTimeout;
  return wait;
}

std::optional<std::uint64_t> LongestReadWait(const COMMTIMEOUTS& t, DWORD count) {
  return ReadWaitOf(t, count).total;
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
