/*
 * Measures this process through system calls and prints figures as aligned lines on stdout.
 * CpuSeconds gives a running total, so an interval's cost is the difference of two calls. The
 * print functions flush after their line, so progress shows at once even when stdout is a pipe.
 */
#include "bench/BenchFigures.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace ranvel::bench {

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
  // Ranks count from 1: the median of four values has rank 2 and index 1, the lower middle one.
  // Raising the rank to 1 keeps p = 0 from wrapping the unsigned subtraction.
  const std::size_t index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
  return values[std::min(index, values.size() - 1)];
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux gives KiB
}

int CoreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask can hold fewer cores than are online.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

void PrintFigure(const std::string& name, double value, const std::string& unit,
                 std::optional<Aim> aim) {
  std::printf("  %-34s %11.3f %-10s", name.c_str(), value, unit.c_str());
  if (aim) {
    std::printf("  aim %s %9.3f %-10s  ratio %6.2f",
                aim->kind == Aim::kBelow ? "<=" : ">=", aim->value, unit.c_str(),
                aim->value != 0 ? value / aim->value : 0.0);
  }
  std::printf("\n");
  std::fflush(stdout);
}

void PrintHeading(const std::string& heading) {
  std::printf("\n== %s\n", heading.c_str());
  std::fflush(stdout);
}

void PrintMachine(const std::string& extra) {
  std::printf("machine: %d cores usable (%u online)%s%s\n", CoreCount(),
              std::thread::hardware_concurrency(), extra.empty() ? "" : "; ", extra.c_str());
  std::fflush(stdout);
}

}  // namespace ranvel::bench
