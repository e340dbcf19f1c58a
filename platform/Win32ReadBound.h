// How long one ReadFile may wait under a handle's read time-outs, and the
// time-outs that keep such a read within kReadWaitLimitMs. The Win32 backend
// applies them around every read (see Win32Serial.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/SerialApi.h"

namespace ranvel::platform {

// The longest that a read of `count` bytes may wait under `timeouts`, in
// milliseconds; nothing when it may wait without end (no total time-out, so
// the read waits for its first byte as long as it takes).
std::optional<std::uint64_t> LongestReadWait(const COMMTIMEOUTS& timeouts, DWORD count);

// The time-outs for one read of `count` bytes: `timeouts` itself when they
// end the read within kReadWaitLimitMs, else the same record with the total
// time-out cut to the limit. The interval time-out and the "return with the
// first byte" form are kept, so a read that would have ended early still does.
COMMTIMEOUTS BoundedReadTimeouts(const COMMTIMEOUTS& timeouts, DWORD count);

}  // namespace ranvel::platform
