/*
 * Plays an instrument's line against a virtual clock. Wait moves the clock to the next arrival or
 * to the end of the time-out, and Deliver then writes the bytes due to the pty. Real time passes
 * only while Deliver waits for the pty.
 */
#include "tests/platform/posix/ClockedLine.h"

#include <stdexcept>
#include <thread>
#include <utility>

namespace ranvel::testing {

ClockedLine::ClockedLine(const Pty& pty, std::string bytes, std::chrono::nanoseconds character,
                         std::size_t pauseAfter, std::chrono::nanoseconds pause)
    : pty_(pty),
      bytes_(std::move(bytes)),
      character_(character),
      pauseAfter_(pauseAfter),
      pause_(pause),
      // Any point will do; the read keeps its deadlines from it.
      start_(Clock::time_point(std::chrono::hours(1))),
      now_(start_) {}

// With 1 ms characters, pauseAfter 3 and a 10 ms pause, index 2 arrives at 3 ms and index 3 at 14
// ms.
ClockedLine::Clock::time_point ClockedLine::ArrivalOf(std::size_t index) const {
  const auto lineTime = character_ * static_cast<long>(index + 1);
  return start_ + lineTime + (index >= pauseAfter_ && pauseAfter_ > 0 ? pause_ : Clock::duration{});
}

void ClockedLine::Deliver() {
  std::size_t due = sent_;
  while (due < bytes_.size() && ArrivalOf(due) <= now_) ++due;
  if (due == sent_) return;
  // The expected count holds only if nobody reads the pty during delivery.
  const int before = pty_.Queued();
  pty_.Send(std::string_view(bytes_).substr(sent_, due - sent_));
  const int expected = before + static_cast<int>(due - sent_);
  sent_ = due;
  // The pty hands written bytes on to the device a moment later.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pty_.Queued() != expected) {
    if (std::chrono::steady_clock::now() > giveUp)
      throw std::runtime_error("the pty did not pass the bytes on");
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

int ClockedLine::Wait(pollfd& p, Clock::duration timeout) {
  ++waits_;
  p.revents = 0;
  const auto until = now_ + timeout;
  if ((p.events & POLLIN) != 0) {
    // Bytes already queued answer at once, without moving the clock.
    if (pty_.Queued() > 0) {
      p.revents = POLLIN;
      return 1;
    }
    if (sent_ < bytes_.size() && ArrivalOf(sent_) <= until) {
      now_ = ArrivalOf(sent_);
      Deliver();
      p.revents = POLLIN;
      return 1;
    }
  }
  now_ = until;
  // Only a wait without POLLIN can find bytes due here; the others returned above.
  Deliver();
  return 0;
}

}  // namespace ranvel::testing
