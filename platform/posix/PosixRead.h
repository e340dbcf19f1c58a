// ReadFile on a terminal descriptor with the Windows meaning of
// COMMTIMEOUTS (see ReadTimeouts.h), within the layer's wait limit.
#pragma once

#include <chrono>
#include <optional>

#include "platform/SerialApi.h"
#include "platform/posix/ReadWaiter.h"

namespace ranvel::platform {

// When a read of some bytes ends, worked out from the handle's time-outs.
struct ReadPlan {
  // The longest the whole read may take; never beyond kReadWaitLimitMs.
  std::chrono::milliseconds total{kReadWaitLimitMs};
  // The longest gap between two bytes once the first has come; none: no limit.
  std::optional<std::chrono::milliseconds> interval;
  // Return with what is there without waiting at all.
  bool returnAtOnce = false;
  // Return as soon as at least one byte has come.
  bool returnOnFirstBytes = false;
  // The line time of one character at the handle's rate and format; zero
  // when it is not known. Once some bytes have come, the read lets the line
  // carry most of the rest before it looks again, instead of waking for
  // every byte.
  std::chrono::nanoseconds characterTime{0};
  // When the handle's last read took a byte; none: it took none. A read
  // that starts within two character times of that finds the line still
  // carrying its bytes, and lets the line carry them at once.
  std::optional<ReadWaiter::Clock::time_point> lastByte;

  friend bool operator==(const ReadPlan&, const ReadPlan&) = default;
};

// The plan of a read of `bytesToRead` bytes under `timeouts`; its character
// time is left for the caller, who knows the line.
ReadPlan PlanRead(const COMMTIMEOUTS& timeouts, DWORD bytesToRead);

// The line time of one character (start bit, data bits, parity bit, stop
// bits) under `line`; zero when its rate is unknown.
std::chrono::nanoseconds CharacterTime(const DCB& line);

struct ReadOutcome {
  DWORD bytes = 0;
  DWORD error = ERROR_SUCCESS;  // set when the read failed; no bytes then
  // When the read took its last byte; none when it took none.
  std::optional<ReadWaiter::Clock::time_point> lastByte;
};

// Reads up to `size` bytes from the non-blocking descriptor `fd` as `plan`
// says, waiting with `waiter`. A device that has gone fails the read at
// once with no bytes and ERROR_DEVICE_NOT_CONNECTED.
ReadOutcome ReadAsPlanned(int fd, void* buffer, DWORD size, const ReadPlan& plan,
                          ReadWaiter& waiter = SystemReadWaiter());

}  // namespace ranvel::platform
