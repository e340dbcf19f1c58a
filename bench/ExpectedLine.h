// The bytes a simulator sends and when each arrives, worked out again from
// its options, its seed and the moment its first period began: the same
// transmissions on the same schedule.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/LinePacer.h"
#include "simulator/Options.h"

namespace ranvel::bench {

class ExpectedLine {
 public:
  // Everything sent from `start` until `until`.
  ExpectedLine(const sim::Options& options, std::uint64_t seed, sim::Clock::time_point start,
               sim::Clock::time_point until);

  // Where `bytes` stand in the stream, looking from `from` on; nothing when
  // they are not there (lost bytes, or not this stream).
  std::optional<std::size_t> Find(const std::string& bytes, std::size_t from) const;

  // How many transmissions began in [from, to).
  std::size_t TransmissionsBetween(sim::Clock::time_point from, sim::Clock::time_point to) const;

  // When the byte at `offset` has arrived.
  sim::Clock::time_point Arrival(std::size_t offset) const;

  // One transmission: its bytes, when its first byte began and when its
  // last byte had arrived.
  struct Sent {
    std::string_view bytes;
    sim::Clock::time_point begins;
    sim::Clock::time_point arrived;
  };
  std::vector<Sent> Transmissions() const;

 private:
  struct Transmission {
    std::size_t offset;
    sim::Clock::time_point start;
  };
  std::string stream_;
  std::vector<Transmission> transmissions_;
};

}  // namespace ranvel::bench
