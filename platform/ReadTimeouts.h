// What a handle's read time-outs (COMMTIMEOUTS) mean for one ReadFile, as
// Windows defines them, and the record that keeps such a read within
// kReadWaitLimitMs. Both backends work from here: the POSIX one waits as
// this says, the Win32 one hands the bounded record to the system around
// every read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/SerialApi.h"

namespace ranvel::platform {

// When one read of some bytes ends, in milliseconds.
struct ReadWait {
  // Return with what is queued, without waiting at all.
  bool returnAtOnce = false;
  // Return as soon as at least one byte has come, else after `total`.
  bool returnOnFirstBytes = false;
  // The longest the whole read may wait; nothing: without end (no total
  // time-out, so the read waits for its first byte as long as it takes).
  std::optional<std::uint64_t> total;
  // The longest gap between two bytes once the first has come; nothing:
  // no limit. It starts only with the first byte, so it bounds nothing on
  // a silent line.
  std::optional<std::uint64_t> interval;

  friend bool operator==(const ReadWait&, const ReadWait&) = default;
};

// What `timeouts` mean for a read of `count` bytes. A read of nothing ends
// at once.
ReadWait ReadWaitOf(const COMMTIMEOUTS& timeouts, DWORD count);

// The longest that a read of `count` bytes may wait under `timeouts`;
// nothing when it may wait without end.
std::optional<std::uint64_t> LongestReadWait(const COMMTIMEOUTS& timeouts, DWORD count);

// The time-outs for one read of `count` bytes: `timeouts` itself when they
// end the read within kReadWaitLimitMs, else the same record with the total
// time-out cut to the limit. The interval time-out and the "return with the
// first byte" form are kept, so a read that would have ended early still does.
COMMTIMEOUTS BoundedReadTimeouts(const COMMTIMEOUTS& timeouts, DWORD count);

}  // namespace ranvel::platform
