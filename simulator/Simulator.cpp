#include "simulator/Simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "simulator/LinePacer.h"

namespace ranvel::sim {

namespace {

timespec Until(Clock::time_point deadline) {
  const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Everything that waits on the line: the program's writes to the device,
// copied to `log` when there is one.
std::uint64_t DrainInput(int line, int log) {
  std::uint64_t total = 0;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(line, buffer, sizeof buffer);
    if (n > 0) {
      total += static_cast<std::uint64_t>(n);
      // A log that cannot be written loses only the copy; the count stays.
      if (log >= 0) {
        [[maybe_unused]] const ssize_t copied = ::write(log, buffer, std::size_t(n));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return total;  // EAGAIN: nothing more for now
  }
}

}  // namespace

RunResult Run(int line, Transmissions& transmissions, const RunPlan& plan, int stopFd) {
  RunResult result;
  const Clock::time_point start = plan.start;
  auto periodStart = [&](std::uint64_t k) { return PeriodStart(start, plan.rate, k); };
  std::optional<Clock::time_point> vanishAt;
  if (plan.vanishAfter)
    vanishAt = start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(*plan.vanishAfter));

  LinePacer pacer(start, plan.whole);
  std::uint64_t periods = 0;
  bool moreToSend = true;
  // After the last frame the device stays until the end of that frame's
  // period, so that a reader has the time to take it.
  std::optional<Clock::time_point> endAt;
  bool listen = true;

  for (;;) {
    if (pacer.Idle() && moreToSend) {
      if (auto next = transmissions.Next()) {
        pacer.Send(std::move(*next), periodStart(periods++));
      } else {
        moreToSend = false;
        if (periods > 0) endAt = std::max(pacer.LineFreeAt(), periodStart(periods));
      }
    }
    if (endAt && Clock::now() >= *endAt) break;

    std::optional<Clock::time_point> wake = endAt;
    if (!pacer.Idle()) wake = pacer.NextDue();
    if (vanishAt && (!wake || *vanishAt < *wake)) wake = vanishAt;

    pollfd fds[2] = {{stopFd, POLLIN, 0}, {listen ? line : -1, POLLIN, 0}};
    timespec timeout{};
    if (wake) timeout = Until(*wake);
    const int ready = ::ppoll(fds, 2, wake ? &timeout : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) result.bytesReceived += DrainInput(line, plan.inputLog);
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      if (plan.endOnHangup) {
        result.lineLost = true;
        break;
      }
      // A pty's slave stays open, so this does not happen there; if it
      // does, stop listening rather than wake for it again and again.
      listen = false;
    }

    const Clock::time_point now = Clock::now();
    if (vanishAt && now >= *vanishAt) {
      result.vanished = true;
      break;
    }
    const std::string_view due = pacer.TakeDue(now);
    if (due.empty()) continue;
    const ssize_t written = ::write(line, due.data(), due.size());
    if (written < 0 && errno == EIO && plan.endOnHangup) {
      result.lineLost = true;
      break;
    }
    const std::size_t sent = written > 0 ? static_cast<std::size_t>(written) : 0;
    result.bytesSent += sent;
    // A full input queue loses bytes, as a UART overruns when nobody reads.
    result.bytesDropped += due.size() - sent;
  }
  // Whatever came in at the last moment counts too.
  if (!result.lineLost) result.bytesReceived += DrainInput(line, plan.inputLog);
  return result;
}

}  // namespace ranvel::sim
