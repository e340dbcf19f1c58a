#include "platform/posix/PosixRead.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/ReadTimeouts.h"
#include "platform/posix/PosixErrors.h"

namespace ranvel::platform {

namespace {

using Clock = ReadWaiter::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The acquisition poll counts on every read ending within about half a
// second. Time-outs that were never set (all zero: "wait for every byte" on
// Windows) or that are long would otherwise hold the program's only thread
// without bound on a silent line, so every read ends at this limit.
constexpr milliseconds kWaitLimit{kReadWaitLimitMs};

milliseconds Capped(std::uint64_t ms) {
  return milliseconds(std::min<std::uint64_t>(ms, kWaitLimit.count()));
}

class SystemWaiter final : public ReadWaiter {
 public:
  Clock::time_point Now() override { return Clock::now(); }

  // To the nanosecond, so that a wait ends at its deadline rather than up
  // to a millisecond after it.
  int Wait(pollfd& p, Clock::duration timeout) override {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec t{static_cast<std::time_t>(whole.count()),
                     static_cast<long>(nanoseconds(timeout - whole).count())};
    return ::ppoll(&p, 1, &t, nullptr);
  }
};

// The line time of `count` characters, or `bound` when that is shorter.
Clock::duration LineTime(nanoseconds character, DWORD count, Clock::duration bound) {
  if (character <= nanoseconds::zero() || count == 0) return Clock::duration::zero();
  if (static_cast<std::int64_t>(count) >= bound / character) return bound;
  return character * count;
}

ReadOutcome Gone() { return {0, ERROR_DEVICE_NOT_CONNECTED, std::nullopt}; }

ReadOutcome Failed(int error) { return {0, ErrorFromErrno(error), std::nullopt}; }

}  // namespace

ReadWaiter& SystemReadWaiter() {
  static SystemWaiter system;
  return system;
}

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD bytesToRead) {
  const ReadWait wait = ReadWaitOf(t, bytesToRead);
  ReadPlan plan;
  if (wait.returnAtOnce) {
    plan.returnAtOnce = true;
    return plan;
  }
  plan.returnOnFirstBytes = wait.returnOnFirstBytes;
  if (wait.total) plan.total = Capped(*wait.total);
  if (wait.interval) plan.interval = milliseconds(*wait.interval);
  return plan;
}

nanoseconds CharacterTime(const DCB& line) {
  if (line.BaudRate == 0) return nanoseconds::zero();
  // Counted in half bits for one and a half stop bits.
  const unsigned stopHalfBits = line.StopBits == ONESTOPBIT     ? 2
                                : line.StopBits == ONE5STOPBITS ? 3
                                                                : 4;
  const std::uint64_t halfBits =
      2u * (1u + line.ByteSize + (line.Parity != NOPARITY ? 1u : 0u)) + stopHalfBits;
  return nanoseconds(halfBits * 1'000'000'000u / (2u * std::uint64_t{line.BaudRate}));
}

ReadOutcome ReadAsPlanned(int fd, void* buffer, DWORD size, const ReadPlan& plan,
                          ReadWaiter& waiter) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  const auto deadline = waiter.Now() + plan.total;
  DWORD got = 0;
  Clock::time_point lastByte;
  // The line was carrying bytes to this handle a moment ago: the next ones
  // are on their way. A read that ends with its first bytes still waits
  // for them.
  bool flowing = !plan.returnOnFirstBytes && plan.lastByte &&
                 plan.characterTime > nanoseconds::zero() &&
                 waiter.Now() - *plan.lastByte <= 2 * plan.characterTime;
  // How many characters the line could carry in the last wait, when that
  // slept out line time without looking for input.
  std::int64_t carriable = 0;
  while (got < size) {
    const DWORD wanted = size - got;
    const ssize_t n = ::read(fd, bytes + got, wanted);
    // A sleep after which clearly less had come than the line could carry
    // (under three quarters: a UART's clock may be a little slow): the line
    // has paused.
    const bool paused = carriable > 0 && std::max<ssize_t>(n, 0) < carriable - carriable / 4;
    carriable = 0;
    if (n > 0) {
      got += static_cast<DWORD>(n);
      lastByte = waiter.Now();
      if (plan.returnOnFirstBytes) break;
      // A short read took all there was: wait before reading again.
      if (static_cast<DWORD>(n) == wanted) continue;
    } else {
      if (n == 0) return Gone();  // the line hung up
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN) return Failed(error);
    }

    if (plan.returnAtOnce) break;
    auto until = deadline;
    if (got > 0 && plan.interval) until = std::min(until, lastByte + *plan.interval);
    const auto now = waiter.Now();
    if (until <= now) break;

    // Once bytes flow, the last of those still wanted cannot come before the
    // line has carried all the others: sleep that long (within the read's own
    // limits) rather than wake for each byte, then read what has come. Once
    // the line has paused, the next byte may be long in coming: wait for it.
    // Asking for no events still ends the wait at once on a hang-up or an
    // error, so an unplug is seen as soon as with POLLIN.
    short events = POLLIN;
    if ((got > 0 || flowing) && !paused) {
      // Before the first byte the interval has not begun; it must still end
      // the read in time should that byte come at once.
      if (got == 0 && plan.interval) until = std::min(until, now + *plan.interval);
      const auto carried = LineTime(plan.characterTime, size - got - 1, until - now);
      if (carried > Clock::duration::zero()) {
        events = 0;
        until = now + carried;
        carriable = carried / plan.characterTime;
      }
    }
    flowing = false;
    pollfd p{fd, events, 0};
    const int ready = waiter.Wait(
        p, std::clamp<Clock::duration>(until - now, Clock::duration::zero(), kWaitLimit));
    if (ready < 0) {
      const int pollError = errno;
      if (pollError == EINTR) continue;
      return Failed(pollError);
    }
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Gone();
  }
  ReadOutcome outcome{got, ERROR_SUCCESS, std::nullopt};
  if (got > 0) outcome.lastByte = lastByte;
  return outcome;
}

}  // namespace ranvel::platform
