// The instrument's line on a clock of the test's own, for counting how
// often a read wakes: a read's waits move the clock, and the line hands
// the device each byte once its line time has passed, as a real line
// would. Nothing here sleeps, so the count does not depend on the machine.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/posix/ReadWaiter.h"
#include "tests/platform/posix/PosixTestSupport.h"

namespace ranvel::testing {

class ClockedLine final : public platform::ReadWaiter {
 public:
  // The instrument starts sending `bytes` on `pty` now, one every
  // `character` (the line time of one character), each delivered whole at
  // the end of its own; `pauseAfter` bytes are followed by `pause`.
  ClockedLine(const Pty& pty, std::string bytes, std::chrono::nanoseconds character,
              std::size_t pauseAfter = 0, std::chrono::nanoseconds pause = {});

  Clock::time_point Now() override { return now_; }
  int Wait(pollfd& p, Clock::duration timeout) override;

  // How often a read has waited on the line.
  int waits() const { return waits_; }
  // The line time since the instrument started.
  Clock::duration elapsed() const { return now_ - start_; }
  // When the last byte had come, since the instrument started.
  Clock::duration lastArrival() const { return ArrivalOf(bytes_.size() - 1) - start_; }

 private:
  Clock::time_point ArrivalOf(std::size_t index) const;
  // Hands the device every byte that has come by now, and returns once it
  // holds them.
  void Deliver();

  const Pty& pty_;
  std::string bytes_;
  std::chrono::nanoseconds character_;
  std::size_t pauseAfter_;
  std::chrono::nanoseconds pause_;
  Clock::time_point start_;
  Clock::time_point now_;
  std::size_t sent_ = 0;
  int waits_ = 0;
};

}  // namespace ranvel::testing
