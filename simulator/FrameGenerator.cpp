/*
 * Makes text frames from a three-component field that drifts in sine waves around fixed values.
 * The constructor draws a starting phase for each axis; every Next then samples the field at the
 * simulated time, moves that time on and formats the sample. Phases and noise come from one random
 * engine, so the seed and the order of draws decide the output.
 */
#include "simulator/FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace ranvel::sim {

namespace {

// About the Earth's field at mid latitudes.
constexpr Field kBase{18.5, -4.2, 44.0};
// How far and how slowly each component wanders (microtesla, seconds).
constexpr double kDrift = 3.0;
// The periods are distinct primes, so the drift as a whole repeats only after 47 * 61 * 83 =
// 237961 seconds.
constexpr double kPeriods[3] = {47.0, 61.0, 83.0};
// The instrument's own noise, one standard deviation.
constexpr double kNoise = 0.02;
// Keeps every component at most 7 characters ("-99.999").
constexpr double kLimit = 99.999;

double Rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace

double Magnitude(const Field& f) { return std::sqrt(f.bx * f.bx + f.by * f.by + f.bz * f.bz); }

std::string FormatValue(double value, bool withSign) {
  char text[32];
  // A rounded -0.0004 would read "-0.000"; the instrument writes zero as "+0.000".
  const double rounded = Rounded(value) == 0 ? 0.0 : Rounded(value);
  std::snprintf(text, sizeof text, withSign ? "%+.3f" : "%.3f", rounded);
  return text;
}

std::string FormatFrame(const Field& field, Layout layout) {
  const Field written{Rounded(field.bx), Rounded(field.by), Rounded(field.bz)};
  const std::string bx = FormatValue(written.bx, true);
  const std::string by = FormatValue(written.by, true);
  const std::string bz = FormatValue(written.bz, true);
  const std::string b = FormatValue(Magnitude(written), false);
  if (layout == Layout::kCompact)
    return "Bx:" + bx + " By:" + by + " Bz:" + bz + " B: " + b + " \r\n";
  return "Bx: " + bx + " By: " + by + " Bz: " + bz + " B:  " + b + " \r\n";
}

FrameGenerator::FrameGenerator(std::uint64_t seed, Layout layout) : random_(seed), layout_(layout) {
  std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
  for (double& p : phases_) p = phase(random_);
}

Field FrameGenerator::FieldAt(double seconds) {
  std::normal_distribution<double> noise(0.0, kNoise);
  auto component = [&](double base, int axis) {
    const double drift =
        kDrift * std::sin(2 * std::numbers::pi * seconds / kPeriods[axis] + phases_[axis]);
    return std::clamp(base + drift + noise(random_), -kLimit, kLimit);
  };
  // Braced initialisers are evaluated left to right, which fixes the order of the three noise
  // draws and so keeps a seed's frames repeatable.
  return {component(kBase.bx, 0), component(kBase.by, 1), component(kBase.bz, 2)};
}

std::string FrameGenerator::Next(double rate) {
  Layout layout = layout_;
  // frames_ still holds the number of earlier frames here, so the first frame is spaced and the
  // second compact.
  if (layout == Layout::kAlternate) layout = frames_ % 2 == 0 ? Layout::kSpaced : Layout::kCompact;
  const Field field = FieldAt(seconds_);
  // Time advances by calculation, not by the clock: at rate 10 it moves 0.1 s a call. A rate of 0
  // would make it infinite.
  seconds_ += 1.0 / rate;
  ++frames_;
  return FormatFrame(field, layout);
}

}  // namespace ranvel::sim
