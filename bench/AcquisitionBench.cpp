// Acquisition as the operator sees it: the program's main window (offscreen)
// with its own 100 ms timer, the real POSIX serial layer, and the simulated
// instrument on a pseudo-terminal at real line speed. For each frame rate:
// how many of the frames sent reach the screen, how many of those show all
// four values of one frame, how long after a frame's last byte its values
// are painted, how long a poll takes against the time the line made it wait
// (the rest is our own overhead), and the CPU it costs. Then the CPU of
// reading 10 frames a second with nothing watching, beside the plainest Qt
// program of the same windows and beside the poll with no window.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "bench/BenchFigures.h"
#include "bench/DeviceFolder.h"
#include "bench/ExpectedLine.h"
#include "bench/ProgramWindows.h"
#include "bench/ReadingCpu.h"
#include "bench/TimedSerial.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "simulator/SimProcess.h"

namespace ranvel::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::uint64_t kSeed = 1;
// Under the port's time-outs a read of n bytes waits at most 5 ms a byte
// plus 100 ms.
Clock::duration ReadBound(platform::DWORD asked) {
  return std::chrono::milliseconds(5 * asked + 100);
}

// The four value fields' texts, Bx, By, Bz, B.
using Reading = std::array<std::string, 4>;

// The four values that a whole frame puts on screen.
Reading ValuesOf(std::string_view frame) {
  return {CutValue(frame, "Bx:", 1), CutValue(frame, "By:", 1), CutValue(frame, "Bz:", 1),
          CutValue(frame, "B:", 2)};
}

// A frame's first three values, which tell it also when B is another's.
std::array<std::string, 3> ComponentsOf(const Reading& r) { return {r[0], r[1], r[2]}; }

// Frames that begin this close to the end of a run may have had no poll yet.
constexpr auto kLastFramesLeftOut = 1s;

struct Rate {
  const char* name;
  double framesPerSecond;
};

struct RateFigures {
  double seconds = 0;
  double countedSeconds = 0;  // from the first poll to the last second
  double cpuSeconds = 0;
  long framesSent = 0;  // in the run but its last second
  long framesSeen = 0;  // of those, the ones whose values reached the fields
  long polls = 0;
  long pollsShowing = 0;  // polls after which a new reading stood in the fields
  long pollsError5 = 0;   // polls that ended with "Ошибка 5"
  long gaveUp = 0;
  long readingsWhole = 0;
  long readingsMixed = 0;  // values of two frames side by side, or of none that was sent
  long readsUnlocated = 0;
  std::vector<double> latencyMs;  // a frame's last byte to its values painted
  std::vector<double> pollMs, waitMs, overheadMs;
};

// After each tick of the window's timer (connected after the window's own
// handler, so it runs once the poll and extraction are through): what the
// fields show, and whether the poll brought a new reading. Paint events of
// the B field, which is written last, tell when a reading reached the
// screen.
class ScreenWatch final : public QObject {
 public:
  ScreenWatch(QWidget& window) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      fields_[i] = window.findChild<QLineEdit*>(kFieldNames[i]);
      if (fields_[i] == nullptr) Fail(std::string("no field ") + kFieldNames[i]);
    }
    status_ = window.findChild<QLineEdit*>("eReady");
    if (status_ == nullptr) Fail("no status field");
    fields_[3]->installEventFilter(this);
  }

  Reading Shown() const {
    Reading r;
    for (std::size_t i = 0; i < fields_.size(); ++i) r[i] = fields_[i]->text().toStdString();
    return r;
  }
  QString Status() const { return status_->text(); }

  // The moment of the first paint of the B field since the last call.
  std::optional<Clock::time_point> TakePaint() { return std::exchange(painted_, std::nullopt); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) painted_ = Clock::now();
    return QObject::eventFilter(watched, event);
  }

  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }

 private:
  static constexpr const char* kFieldNames[4] = {"eBx", "eBy", "eBz", "eB"};
  std::array<QLineEdit*, 4> fields_{};
  QLineEdit* status_ = nullptr;
  std::optional<Clock::time_point> painted_;
};

// The line wait of a poll: for each read, how long the line kept it
// waiting (until its last byte came, or its time-out when fewer came).
double LineWaitMs(const std::vector<TimedRead>& reads, const ExpectedLine& line,
                  std::size_t& streamHint, long& unlocated) {
  double waited = 0;
  for (const TimedRead& read : reads) {
    Clock::time_point expectedEnd = read.start + ReadBound(read.asked);
    if (!read.bytes.empty() && read.bytes.size() == read.asked) {
      const auto at = line.Find(read.bytes, streamHint);
      if (!at) {
        ++unlocated;
        continue;
      }
      streamHint = *at;
      expectedEnd = std::max(read.start, line.Arrival(*at + read.bytes.size() - 1));
    }
    waited += Ms(expectedEnd - read.start).count();
  }
  return waited;
}

RateFigures RunAtRate(const fs::path& simulator, QWidget& window, const Rate& rate,
                      std::chrono::seconds length) {
  RateFigures figures;
  const DeviceFolder devices;
  const platform::DeviceRoots& roots = devices.roots();

  const std::vector<std::string> simArgs = {"--rate", std::to_string(rate.framesPerSecond),
                                            "--seed", std::to_string(kSeed)};
  std::vector<std::string> args = {"--runtime-dir", roots.runtime.string(), "--print-start",
                                   "--fail-on-input"};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  sim::SimProcess instrument(simulator, args);
  const std::string startLine = instrument.NextLine();
  if (!instrument.started() || startLine.rfind("start ", 0) != 0)
    ScreenWatch::Fail("simulator did not start: " + instrument.error());
  const Clock::time_point lineStart{std::chrono::nanoseconds(std::stoll(startLine.substr(6)))};
  std::vector<std::string_view> optionArgs(simArgs.begin(), simArgs.end());
  const auto options = std::get<sim::Options>(sim::ParseOptions(optionArgs));
  const ExpectedLine line(options, kSeed, lineStart, Clock::now() + length + 30s);

  // Which frame each reading on screen belongs to: its four values.
  const std::vector<ExpectedLine::Sent> sent = line.Transmissions();
  std::map<Reading, std::size_t> frameOf;
  std::map<std::array<std::string, 3>, std::size_t> componentsOf;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    frameOf.emplace(ValuesOf(sent[i].bytes), i);
    componentsOf.emplace(ComponentsOf(ValuesOf(sent[i].bytes)), i);
  }
  std::vector<bool> seen(sent.size(), false);

  platform::PosixSerial posix(roots);
  TimedSerial serial(posix);
  const platform::UseSerialBackend useSerial(serial);
  ScreenWatch screen(window);
  auto* startStop = window.findChild<QAbstractButton*>("bRead");
  auto* timer = window.findChild<QTimer*>("tTimer");
  if (startStop == nullptr || timer == nullptr) ScreenWatch::Fail("no START button or timer");

  // As a pick of the port sets it, then START.
  PortName = instrument.name();
  startStop->click();
  serial.TakeReads();
  serial.TakePurges();
  screen.TakePaint();

  std::size_t streamHint = 0;
  Reading before = screen.Shown();
  // A new reading waits for its paint to count its latency.
  std::optional<Clock::time_point> pendingArrival;
  const double cpuBefore = CpuSeconds();
  const Clock::time_point begin = Clock::now();
  // Frames count from the first poll on: one sent before it was never there to see.
  Clock::time_point firstPoll = begin;

  const auto afterTick = QObject::connect(timer, &QTimer::timeout, [&] {
    const Clock::time_point tickEnd = Clock::now();
    const std::vector<TimedRead> reads = serial.TakeReads();
    const std::vector<Clock::time_point> purges = serial.TakePurges();
    if (purges.empty()) return;  // acquisition stopped: no poll
    if (figures.polls == 0) firstPoll = purges.front();
    ++figures.polls;
    if (screen.Status() == QString::fromUtf8("Ошибка 5")) ++figures.pollsError5;
    const double pollMs = Ms(tickEnd - purges.front()).count();
    const double waited = LineWaitMs(reads, line, streamHint, figures.readsUnlocated);
    figures.pollMs.push_back(pollMs);
    figures.waitMs.push_back(waited);
    figures.overheadMs.push_back(pollMs - waited);

    const Reading now = screen.Shown();
    if (now != before) {
      ++figures.pollsShowing;
      const auto frame = frameOf.find(now);
      if (frame != frameOf.end()) {
        ++figures.readingsWhole;
        seen[frame->second] = true;
        pendingArrival = sent[frame->second].arrived;
      } else {
        ++figures.readingsMixed;
        const auto partly = componentsOf.find(ComponentsOf(now));
        if (partly != componentsOf.end()) seen[partly->second] = true;
        pendingArrival.reset();
      }
      screen.TakePaint();  // paints before this reading do not count
      before = now;
    }
    if (Running == 0) {  // gave up on a silent poll: START again, as the operator would
      ++figures.gaveUp;
      startStop->click();
    }
  });
  // The paint of a new reading comes in a later turn of the event loop.
  QTimer paintCheck;
  paintCheck.setInterval(1);
  QObject::connect(&paintCheck, &QTimer::timeout, [&] {
    if (!pendingArrival) return;
    if (const auto painted = screen.TakePaint()) {
      figures.latencyMs.push_back(Ms(*painted - *pendingArrival).count());
      pendingArrival.reset();
    }
  });
  paintCheck.start();

  RunEventLoopFor(length);
  QObject::disconnect(afterTick);
  paintCheck.stop();

  const Clock::time_point end = Clock::now();
  figures.seconds = std::chrono::duration<double>(end - begin).count();
  figures.cpuSeconds = CpuSeconds() - cpuBefore;
  figures.countedSeconds =
      std::chrono::duration<double>(end - kLastFramesLeftOut - firstPoll).count();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].begins < firstPoll || sent[i].begins >= end - kLastFramesLeftOut) continue;
    ++figures.framesSent;
    figures.framesSeen += seen[i] ? 1 : 0;
  }
  if (Running == 1) startStop->click();  // STOP

  if (instrument.Stop() != 0 || instrument.bytesReceived() != 0ull)
    std::fprintf(stderr, "the program wrote to the instrument: %s\n",
                 instrument.errorOutput().c_str());
  return figures;
}

double Share(long part, long whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

void Report(const Rate& rate, const RateFigures& f) {
  PrintHeading(std::string("acquisition at ") + rate.name + " for " +
               std::to_string(static_cast<int>(f.seconds + 0.5)) + " s");
  const long shown = f.readingsWhole + f.readingsMixed;
  PrintFigure("frames sent", static_cast<double>(f.framesSent) / f.countedSeconds, "/s");
  PrintFigure("frames shown", static_cast<double>(shown) / f.seconds, "/s");
  PrintFigure(
      "frames shown per frame sent",
      f.framesSent > 0 ? static_cast<double>(f.framesSeen) / static_cast<double>(f.framesSent) : 0,
      "");
  PrintFigure("frames shown whole", Share(f.readingsWhole, shown), "%", Aim{Aim::kAbove, 100});
  PrintFigure("polls", static_cast<double>(f.polls) / f.seconds, "/s");
  PrintFigure("polls that showed a frame", Share(f.pollsShowing, f.polls), "%",
              Aim{Aim::kAbove, 100});
  PrintFigure("polls ending with Error 5", Share(f.pollsError5, f.polls), "%");
  if (f.gaveUp > 0) PrintFigure("polls that gave up (Error 4)", static_cast<double>(f.gaveUp), "");
  if (f.readsUnlocated > 0)
    PrintFigure("reads not found in the stream", static_cast<double>(f.readsUnlocated), "");
  PrintFigure("last byte to values on screen, median", Median(f.latencyMs), "ms");
  PrintFigure("last byte to values on screen, p95", Percentile(f.latencyMs, 95), "ms");
  PrintFigure("last byte to values on screen, max", Percentile(f.latencyMs, 100), "ms");
  PrintFigure("poll duration, median", Median(f.pollMs), "ms");
  PrintFigure("poll duration, p95", Percentile(f.pollMs, 95), "ms");
  PrintFigure("line wait of the poll, median", Median(f.waitMs), "ms");
  PrintFigure("own overhead per poll, median", Median(f.overheadMs), "ms", Aim{Aim::kBelow, 1.0});
  PrintFigure("own overhead per poll, p95", Percentile(f.overheadMs, 95), "ms");
  const double cpuPercent = 100.0 * f.cpuSeconds / f.seconds;
  if (rate.framesPerSecond == 10)
    PrintFigure("CPU", cpuPercent, "% of core", Aim{Aim::kBelow, 1.0});
  else
    PrintFigure("CPU", cpuPercent, "% of core");
}

}  // namespace
}  // namespace ranvel::bench

int main(int argc, char** argv) {
  using namespace ranvel::bench;
  long seconds = 10, readingSeconds = 30;
  bool ratesToo = true;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) seconds = std::atol(argv[i + 1]);
    if (i + 1 < argc && std::strcmp(argv[i], "--reading-seconds") == 0)
      readingSeconds = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--reading-only") == 0) ratesToo = false;
  }
  QApplication application(argc, argv);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  PrintMachine(std::string("simulator at 9600 baud 8N1 on a pseudo-terminal; Qt platform ") +
               (platform ? platform : "(default)"));
  auto windows = MakeProgramWindows();
  ShowAndWaitForPaint(windows->main());

  // More than the line carries: frames back to back.
  const Rate rates[] = {{"1 frame/s", 1},    {"2 frames/s", 2},   {"5 frames/s", 5},
                        {"10 frames/s", 10}, {"20 frames/s", 20}, {"a line without pauses", 1000}};
  for (const Rate& rate : ratesToo ? std::span<const Rate>(rates) : std::span<const Rate>()) {
    // At least 20 frames at the slow rates.
    const long length = std::max<long>(seconds, static_cast<long>(20 / rate.framesPerSecond));
    Report(rate,
           RunAtRate(RANVEL_SIM_PROGRAM, windows->main(), rate, std::chrono::seconds(length)));
  }
  // The rates' windows go first: each turn makes its own.
  windows.reset();
  const auto turn = std::chrono::seconds(std::max<long>(readingSeconds / 2, 1));
  PrintHeading("reading 10 frames/s, nothing watching, turns of " + std::to_string(turn.count()) +
               " s");
  const ReadingCpu cpu = MeasureReadingCpu(RANVEL_SIM_PROGRAM, kSeed, turn);
  PrintFigure("the same poll, no window, CPU", cpu.noWindow, "% of core");
  PrintFigure("plain Qt program of the same windows, CPU", cpu.plainWindows, "% of core");
  PrintFigure("CPU", cpu.program, "% of core", Aim{Aim::kBelow, 0.5});
  PrintFigure("CPU / the plain program's", cpu.program / cpu.plainWindows, "",
              Aim{Aim::kBelow, 1.05});
  PrintHeading("whole run");
  PrintFigure("peak RSS", PeakRssMiB(), "MiB");
  return 0;
}
