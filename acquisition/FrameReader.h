// The poll cycle: on every tick of the window's timer while acquisition runs,
// take one fresh frame from the device, check it and show its readings.
#pragma once

#include <cstdint>
#include <string>

namespace ranvel {

// 1 while acquisition runs, else 0.
extern std::int32_t Running;
// Bytes the latest read delivered.
extern std::uint32_t BytesRead;
// The last accepted frame (at most 64 single-byte characters), "NORESULT"
// after acquisition gave up on a silent device, empty at start.
extern std::string FrameText;

inline constexpr char kNoResult[] = "NORESULT";

// The timer's tick: one poll and its readings while Running is 1.
void tTimerTimer();

// One poll: up to four attempts, each after purging the queues, to take a
// fresh frame; a read that began inside a frame takes the next one that
// starts in it.
void ReadFrame();

}  // namespace ranvel
