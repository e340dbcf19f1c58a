// What goes on the line once a period: a frame of the chosen content, with
// the faults of the options worked in.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "simulator/FrameGenerator.h"
#include "simulator/Options.h"

namespace ranvel::sim {

// The lines of a file, each with its own line end (the last may have none).
std::vector<std::string> SplitLines(const std::string& text);

// `frame` with a NUL before its "Bz:", or in its middle when it has none.
std::string WithNul(std::string frame);

// `size` random bytes in which "Bx" never occurs (no "B" at all, since a
// reader's read may start at any byte).
std::string Noise(std::mt19937_64& random, std::size_t size);

class Transmissions {
 public:
  // `lines` are the frames of --file (ignored for other content).
  Transmissions(const Options& options, std::uint64_t seed, std::vector<std::string> lines);

  // The next transmission, or nothing once --count frames have gone (and
  // always nothing for --silence).
  std::optional<std::string> Next();

  std::uint64_t framesTaken() const { return framesTaken_; }

 private:
  // One frame of the content, with the NUL and mid-line faults.
  std::string Frame();
  std::string Content();

  Options options_;
  std::mt19937_64 random_;
  FrameGenerator generator_;
  std::vector<std::string> lines_;
  std::size_t nextLine_ = 0;
  std::uint64_t framesTaken_ = 0;
};

}  // namespace ranvel::sim
