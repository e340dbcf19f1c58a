/*
 * Replays the simulator's transmissions through a pacer without waiting, building one byte stream
 * and a list of where and when each transmission starts. The lookups rest on that list being
 * ordered by offset: Find turns received bytes into a stream offset, and Arrival turns such an
 * offset into a time.
 */
#include "bench/ExpectedLine.h"

#include <algorithm>

#include "simulator/Transmissions.h"

namespace ranvel::bench {

ExpectedLine::ExpectedLine(const sim::Options& options, std::uint64_t seed,
                           sim::Clock::time_point start, sim::Clock::time_point until) {
  sim::Transmissions transmissions(options, seed, {});
  sim::LinePacer pacer(start);
  for (std::uint64_t k = 0;; ++k) {
    const sim::Clock::time_point earliest = sim::PeriodStart(start, options.rate, k);
    if (earliest > until) break;
    auto next = transmissions.Next();
    if (!next) break;
    const std::size_t size = next->size();
    pacer.Send(std::move(*next), earliest);
    // After Send the line is free once this transmission ends, so going back by its own duration
    // gives its start.
    const sim::Clock::time_point begins = pacer.LineFreeAt() - sim::LineTime(size);
    transmissions_.push_back({stream_.size(), begins});
    stream_ += std::string(pacer.TakeDue(pacer.LineFreeAt()));
  }
}

std::optional<std::size_t> ExpectedLine::Find(const std::string& bytes, std::size_t from) const {
  if (bytes.empty()) return std::nullopt;
  const std::size_t at = stream_.find(bytes, from);
  if (at == std::string::npos) return std::nullopt;
  return at;
}

std::size_t ExpectedLine::TransmissionsBetween(sim::Clock::time_point from,
                                               sim::Clock::time_point to) const {
  return static_cast<std::size_t>(
      std::count_if(transmissions_.begin(), transmissions_.end(),
                    [&](const Transmission& t) { return t.start >= from && t.start < to; }));
}

sim::Clock::time_point ExpectedLine::Arrival(std::size_t offset) const {
  auto after =
      std::upper_bound(transmissions_.begin(), transmissions_.end(), offset,
                       [](std::size_t value, const Transmission& t) { return value < t.offset; });
  // The last transmission starting at or before the offset holds the byte: with starts at 0 and
  // 50, offset 49 falls in the first and 50 in the second. The list must not be empty.
  const Transmission& t = *std::prev(after);
  return t.start + sim::LineTime(offset - t.offset + 1);
}

std::vector<ExpectedLine::Sent> ExpectedLine::Transmissions() const {
  std::vector<Sent> sent;
  for (std::size_t i = 0; i < transmissions_.size(); ++i) {
    const std::size_t end =
        i + 1 < transmissions_.size() ? transmissions_[i + 1].offset : stream_.size();
    const std::size_t size = end - transmissions_[i].offset;
    // The view points into stream_, so it must not outlive this object.
    sent.push_back({std::string_view(stream_).substr(transmissions_[i].offset, size),
                    transmissions_[i].start, transmissions_[i].start + sim::LineTime(size)});
  }
  return sent;
}

}  // namespace ranvel::bench
