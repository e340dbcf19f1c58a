// The instrument's readings as text frames: a field that turns slowly, with
// a little noise, written as the instrument writes it:
//   "Bx: +18.512 By: -4.207 Bz: +43.998 B:  48.003 \r\n"
// Components carry a sign and three decimals (6 to 7 characters), the
// magnitude three decimals; every value is followed by a space and is at
// most 8 characters long, so a reader finds each value's end by the space.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "simulator/Options.h"

namespace ranvel::sim {

// Microtesla, as the instrument shows them.
struct Field {
  double bx = 0;
  double by = 0;
  double bz = 0;
};

// The magnitude of the field.
double Magnitude(const Field& field);

// `value` with three decimals and with or without its sign ("+0.005").
std::string FormatValue(double value, bool withSign);

// One frame of `field` in `layout` (kSpaced or kCompact), ended by CR LF.
// The magnitude is that of the components as written, rounded.
std::string FormatFrame(const Field& field, Layout layout);

class FrameGenerator {
 public:
  FrameGenerator(std::uint64_t seed, Layout layout);

  // The next reading, 1/rate seconds on from the previous one.
  std::string Next(double rate);

 private:
  Field FieldAt(double seconds);

  std::mt19937_64 random_;
  Layout layout_;
  double phases_[3];
  double seconds_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace ranvel::sim
