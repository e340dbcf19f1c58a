// What a read of the POSIX serial layer waits with: the clock that its
// deadlines are kept by and the wait on its descriptor. The program uses
// the system's; a test may count the waits, on a clock of its own.
#pragma once

#include <poll.h>

#include <chrono>

namespace ranvel::platform {

class ReadWaiter {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ReadWaiter() = default;

  virtual Clock::time_point Now() = 0;
  // Waits as ppoll() does on the one descriptor `p`, at most `timeout`:
  // 1 when `p.revents` says why it ended, 0 when the time ran out, -1 with
  // errno when the wait failed or a handled signal interrupted it.
  virtual int Wait(pollfd& p, Clock::duration timeout) = 0;
};

// The system's steady clock and ppoll().
ReadWaiter& SystemReadWaiter();

}  // namespace ranvel::platform
