#include "simulator/LinePacer.h"

#include <algorithm>

namespace ranvel::sim {

namespace {
// Nanoseconds per byte as an exact fraction: 10 bits / 9600 baud = 1e10 / 9600 ns.
constexpr long long kNsNumerator = kBitsPerByte * 1'000'000'000LL;
constexpr long long kNsDenominator = kBaudRate;
}  // namespace

std::chrono::nanoseconds LineTime(std::size_t bytes) {
  const long long n = static_cast<long long>(bytes);
  // Whole seconds' worth of bytes first, so that long runs do not overflow.
  const long long perSecond = kBaudRate / kBitsPerByte;
  const long long seconds = n / perSecond;
  const long long rest = n % perSecond;
  // Rounded up, so that a byte counts as arrived exactly at its LineTime.
  return std::chrono::seconds(seconds) +
         std::chrono::nanoseconds((rest * kNsNumerator + kNsDenominator - 1) / kNsDenominator);
}

std::size_t BytesInLineTime(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::size_t>(elapsed.count() / kNsNumerator * kNsDenominator +
                                  elapsed.count() % kNsNumerator * kNsDenominator / kNsNumerator);
}

Clock::time_point PeriodStart(Clock::time_point start, double rate, std::uint64_t k) {
  return start + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(static_cast<double>(k) / rate));
}

void LinePacer::Send(std::string bytes, Clock::time_point earliest) {
  bytes_ = std::move(bytes);
  taken_ = 0;
  start_ = std::max(earliest, lineFreeAt_);
  lineFreeAt_ = whole_ ? start_ : start_ + LineTime(bytes_.size());
}

std::string_view LinePacer::TakeDue(Clock::time_point now) {
  if (now < start_) return {};
  const std::size_t due =
      whole_ ? bytes_.size() : std::min(bytes_.size(), BytesInLineTime(now - start_));
  if (due <= taken_) return {};
  const std::string_view out = std::string_view(bytes_).substr(taken_, due - taken_);
  taken_ = due;
  return out;
}

}  // namespace ranvel::sim
