// Acquisition against the simulated instrument at real line speed: the poll
// cycle driven every 100 ms as the window's timer drives it, on the real
// POSIX serial layer and a pseudo-terminal. For each frame rate: how many
// frames are shown of those sent, how often the first attempt of a poll is
// accepted, how long a poll takes against the time the line made it wait
// (the rest is our own overhead), and the CPU it costs.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "acquisition/FrameReader.h"
#include "bench/BenchFigures.h"
#include "bench/ExpectedLine.h"
#include "bench/TimedSerial.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "text/OutputTexts.h"
#include "text/StatusTexts.h"
#include "tools/sim/SimProcess.h"

namespace ranvel::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

constexpr auto kTick = 100ms;
// A read's bound under the port's time-outs: 5 ms a byte for 64 bytes, plus 100 ms.
constexpr auto kReadBound = 420ms;
constexpr std::uint64_t kSeed = 1;

// The status of the last poll and whether acquisition gave up.
class StatusTally final : public OutputTexts {
 public:
  void SetReady(std::string_view text) override { status = text; }
  void SetReadCaption(std::string_view) override {}
  void SetBx(std::string_view) override {}
  void SetBy(std::string_view) override {}
  void SetBz(std::string_view) override {}
  void SetB(std::string_view text) override {
    if (!text.empty()) ++valuesShown;
  }
  std::string status;
  long valuesShown = 0;
};

struct RateFigures {
  long polls = 0;
  long accepted = 0;
  long acceptedFirst = 0;
  long gaveUp = 0;
  long readsUnlocated = 0;
  std::vector<double> pollMs, waitMs, overheadMs, readLatencyMs;
  double seconds = 0;
  double cpuSeconds = 0;
  unsigned long long framesSent = 0;
};

RateFigures RunAtRate(const fs::path& simulator, double rate, std::chrono::seconds length) {
  RateFigures figures;
  char pattern[] = "/tmp/ranvel-bench-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const platform::DeviceRoots roots{root / "sys", root / "dev", root / "dosdevices"};
  fs::create_directories(roots.sys);
  fs::create_directories(roots.dev);

  const std::string rateText = std::to_string(rate);
  const std::vector<std::string> simArgs = {"--rate", rateText, "--seed", std::to_string(kSeed)};
  std::vector<std::string> args = {"--runtime-dir", roots.runtime.string(), "--print-start",
                                   "--fail-on-input"};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  sim::SimProcess instrument(simulator, args);
  const std::string startLine = instrument.NextLine();
  if (!instrument.started() || startLine.rfind("start ", 0) != 0) {
    std::fprintf(stderr, "simulator did not start: %s\n", instrument.error().c_str());
    std::exit(1);
  }
  const Clock::time_point lineStart{std::chrono::nanoseconds(std::stoll(startLine.substr(6)))};
  std::vector<std::string_view> optionArgs(simArgs.begin(), simArgs.end());
  const auto options = std::get<sim::Options>(sim::ParseOptions(optionArgs));
  const ExpectedLine line(options, kSeed, lineStart, Clock::now() + length + 30s);

  platform::PosixSerial posix(roots);
  TimedSerial serial(posix);
  const platform::UseSerialBackend useSerial(serial);
  StatusTally tally;
  const BindOutputTexts bind(tally);

  PortName = instrument.name();
  OpenPort();
  Running = 1;
  serial.TakeReads();

  std::size_t streamHint = 0;
  const double cpuBefore = CpuSeconds();
  const Clock::time_point begin = Clock::now();
  Clock::time_point scheduled = begin;
  while (Clock::now() - begin < length) {
    std::this_thread::sleep_until(scheduled);
    const Clock::time_point tickAt = Clock::now();
    tally.status.clear();
    tTimerTimer();
    const Clock::time_point pollEnd = Clock::now();
    // The window's timer: the next tick one interval after this one was
    // due, or one interval from now when it is late already.
    scheduled += kTick;
    if (scheduled < tickAt) scheduled = tickAt + kTick;

    const std::vector<TimedRead> reads = serial.TakeReads();
    ++figures.polls;
    const bool accepted = tally.status == status::kReady;
    figures.accepted += accepted ? 1 : 0;
    figures.acceptedFirst += accepted && reads.size() == 1 ? 1 : 0;

    double waited = 0;
    for (const TimedRead& read : reads) {
      Clock::time_point expectedEnd = read.start + kReadBound;
      if (read.bytes.size() == 64) {
        const auto at = line.Find(read.bytes, streamHint);
        if (!at) {
          ++figures.readsUnlocated;
          continue;
        }
        streamHint = *at;
        expectedEnd = std::max(read.start, line.Arrival(*at + 63));
      }
      waited += Ms(expectedEnd - read.start).count();
      figures.readLatencyMs.push_back(Ms(read.end - expectedEnd).count());
    }
    const double pollMs = Ms(pollEnd - tickAt).count();
    figures.pollMs.push_back(pollMs);
    figures.waitMs.push_back(waited);
    figures.overheadMs.push_back(pollMs - waited);

    if (Running == 0) {  // gave up on a silent poll: start again, as the operator would
      ++figures.gaveUp;
      OpenPort();
      Running = 1;
    }
  }
  const Clock::time_point end = Clock::now();
  figures.seconds = std::chrono::duration<double>(end - begin).count();
  // One frame a transmission without --burst.
  figures.framesSent = line.TransmissionsBetween(begin, end);
  figures.cpuSeconds = CpuSeconds() - cpuBefore;
  Running = 0;
  ClosePort();

  if (instrument.Stop() != 0 || instrument.bytesReceived() != 0ull)
    std::fprintf(stderr, "the program wrote to the instrument: %s\n",
                 instrument.errorOutput().c_str());
  fs::remove_all(root);
  return figures;
}

void Report(double rate, const RateFigures& f) {
  PrintHeading("acquisition at " + std::to_string(static_cast<int>(rate)) + " frames/s for " +
               std::to_string(static_cast<int>(f.seconds + 0.5)) + " s");
  const double sent = static_cast<double>(f.framesSent) / f.seconds;
  const double shown = static_cast<double>(f.accepted) / f.seconds;
  // A tick shows at most one frame.
  const double canShow = std::min(sent, 1000.0 / static_cast<double>(kTick.count()));
  PrintFigure("frames sent", sent, "/s");
  PrintFigure("frames shown", shown, "/s", Aim{Aim::kAbove, canShow});
  PrintFigure("polls", static_cast<double>(f.polls) / f.seconds, "/s");
  PrintFigure("polls accepted",
              100.0 * static_cast<double>(f.accepted) / static_cast<double>(f.polls), "%");
  PrintFigure("polls accepted on first attempt",
              100.0 * static_cast<double>(f.acceptedFirst) / static_cast<double>(f.polls), "%");
  if (f.gaveUp > 0) PrintFigure("polls that gave up (Error 4)", static_cast<double>(f.gaveUp), "");
  if (f.readsUnlocated > 0)
    PrintFigure("reads not found in the stream", static_cast<double>(f.readsUnlocated), "");
  PrintFigure("poll duration, median", Median(f.pollMs), "ms");
  PrintFigure("poll duration, p95", Percentile(f.pollMs, 95), "ms");
  PrintFigure("line wait of the poll, median", Median(f.waitMs), "ms");
  PrintFigure("line wait of the poll, p95", Percentile(f.waitMs, 95), "ms");
  PrintFigure("own overhead per poll, median", Median(f.overheadMs), "ms", Aim{Aim::kBelow, 1.0});
  PrintFigure("own overhead per poll, p95", Percentile(f.overheadMs, 95), "ms");
  PrintFigure("read return after last byte, median", Median(f.readLatencyMs), "ms");
  PrintFigure("read return after last byte, p95", Percentile(f.readLatencyMs, 95), "ms");
  const double cpuPercent = 100.0 * f.cpuSeconds / f.seconds;
  if (rate == 10)
    PrintFigure("CPU", cpuPercent, "% of core", Aim{Aim::kBelow, 1.0});
  else
    PrintFigure("CPU", cpuPercent, "% of core");
}

}  // namespace
}  // namespace ranvel::bench

int main(int argc, char** argv) {
  using namespace ranvel::bench;
  long seconds = 10;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--seconds") seconds = std::atol(argv[i + 1]);
  PrintMachine("simulator at 9600 baud 8N1 on a pseudo-terminal");
  for (double rate : {2.0, 5.0, 10.0, 20.0})
    Report(rate, RunAtRate(RANVEL_SIM_PROGRAM, rate, std::chrono::seconds(seconds)));
  PrintHeading("whole run");
  PrintFigure("peak RSS", PeakRssMiB(), "MiB");
  return 0;
}
