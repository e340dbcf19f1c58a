#include "platform/PosixRead.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/PosixErrors.h"

namespace ranvel::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The acquisition poll counts on every read ending within about half a
// second. Time-outs that were never set (all zero: "wait for every byte" on
// Windows) or that are long would otherwise hold the program's only thread
// without bound on a silent line, so every read ends at this limit.
constexpr milliseconds kWaitLimit{kReadWaitLimitMs};

milliseconds Capped(std::uint64_t ms) {
  return milliseconds(std::min<std::uint64_t>(ms, kWaitLimit.count()));
}

// Milliseconds for poll(), rounded up so that a wait never ends just short of
// its deadline and spins on a zero time-out.
int PollTimeout(Clock::duration left) {
  const auto ms = std::chrono::ceil<milliseconds>(left).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 0, kWaitLimit.count()));
}

ReadOutcome Gone() { return {0, ERROR_DEVICE_NOT_CONNECTED}; }

ReadOutcome Failed(int error) { return {0, ErrorFromErrno(error)}; }

}  // namespace

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD bytesToRead) {
  ReadPlan plan;
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
      t.ReadTotalTimeoutConstant == 0) {
    plan.returnAtOnce = true;
    return plan;
  }
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD) {
    plan.returnOnFirstBytes = true;
    plan.total = Capped(t.ReadTotalTimeoutConstant);
    return plan;
  }
  if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
    plan.total = Capped(std::uint64_t{t.ReadTotalTimeoutMultiplier} * bytesToRead +
                        t.ReadTotalTimeoutConstant);
  }
  if (t.ReadIntervalTimeout != 0) plan.interval = milliseconds(t.ReadIntervalTimeout);
  return plan;
}

ReadOutcome ReadAsPlanned(int fd, void* buffer, DWORD size, const ReadPlan& plan) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  const auto deadline = Clock::now() + plan.total;
  DWORD got = 0;
  Clock::time_point lastByte;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      lastByte = Clock::now();
      if (plan.returnOnFirstBytes) break;
      continue;
    }
    if (n == 0) return Gone();  // the line hung up
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN) return Failed(error);

    if (plan.returnAtOnce) break;
    auto until = deadline;
    if (got > 0 && plan.interval) until = std::min(until, lastByte + *plan.interval);
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) break;

    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, PollTimeout(left));
    if (ready < 0) {
      const int pollError = errno;
      if (pollError == EINTR) continue;
      return Failed(pollError);
    }
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Gone();
  }
  return {got, ERROR_SUCCESS};
}

}  // namespace ranvel::platform
