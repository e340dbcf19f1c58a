// Bytes sent as a 9600-baud 8N1 line sends them: each byte takes ten bit
// times (start bit, eight data bits, stop bit), about 1.04 ms, and reaches
// the other end only when its stop bit is through.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ranvel::sim {

using Clock = std::chrono::steady_clock;

inline constexpr long long kBaudRate = 9600;
inline constexpr long long kBitsPerByte = 10;

// How long the line takes to carry `bytes` bytes.
std::chrono::nanoseconds LineTime(std::size_t bytes);

// How many whole bytes the line carries in `elapsed`.
std::size_t BytesInLineTime(std::chrono::nanoseconds elapsed);

// When period `k` (from 0) of `rate` a second begins.
Clock::time_point PeriodStart(Clock::time_point start, double rate, std::uint64_t k);

// One transmission at a time on a steady_clock schedule: it starts at a
// given moment, or when the line is free again if the previous one is still
// going, and then hands out its bytes as they would arrive. A pacer of whole
// transmissions hands each out at once when it starts, as a USB device
// delivers a frame in one packet.
class LinePacer {
 public:
  explicit LinePacer(Clock::time_point lineFreeAt, bool whole = false)
      : lineFreeAt_(lineFreeAt), whole_(whole) {}

  // Starts `bytes` at `earliest`, or later if the line is still busy then.
  void Send(std::string bytes, Clock::time_point earliest);

  // Whether every byte given to Send has been handed out.
  bool Idle() const { return taken_ == bytes_.size(); }

  // When the next byte is due (only meaningful when not Idle).
  Clock::time_point NextDue() const { return whole_ ? start_ : start_ + LineTime(taken_ + 1); }

  // The bytes that have arrived by `now` and were not taken yet.
  std::string_view TakeDue(Clock::time_point now);

  // When the line has carried everything given to Send.
  Clock::time_point LineFreeAt() const { return lineFreeAt_; }

 private:
  std::string bytes_;
  std::size_t taken_ = 0;
  Clock::time_point start_;
  Clock::time_point lineFreeAt_;
  bool whole_;
};

}  // namespace ranvel::sim
