// What every benchmark prints: figures beside their aims, and the few
// measurements of the process they share.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ranvel::bench {

// The p-th percentile (0-100) by nearest rank; 0 for no values.
double Percentile(std::vector<double> values, double p);
inline double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

// User and system CPU seconds of this process so far.
double CpuSeconds();
// The largest resident set of this process so far, in MiB.
double PeakRssMiB();
// The cores this process may run on.
int CoreCount();

// What a figure should be: at most (kBelow) or at least (kAbove) `value`.
struct Aim {
  enum Kind { kBelow, kAbove } kind;
  double value;
};

// One line: name, value and unit, and with an aim its ratio to the aim
// (value / aim: below 1 is good for kBelow, above 1 for kAbove).
void PrintFigure(const std::string& name, double value, const std::string& unit,
                 std::optional<Aim> aim = std::nullopt);
void PrintHeading(const std::string& heading);
// The machine: cores, and the platform's name when given.
void PrintMachine(const std::string& extra = {});

}  // namespace ranvel::bench
