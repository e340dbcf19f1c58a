// The window open and doing nothing: CPU with acquisition stopped, and CPU in
// the seconds after the instrument vanished during acquisition (which must
// be as idle: nothing may spin on a device that has gone).
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "acquisition/FrameReader.h"
#include "bench/BenchFigures.h"
#include "bench/DeviceFolder.h"
#include "bench/ProgramWindows.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "simulator/SimProcess.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel::bench {
namespace {

// CPU seconds per second of the event loop running for `length`.
double CpuShare(std::chrono::milliseconds length) {
  const double before = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunEventLoopFor(length);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds() - before) / wall;
}

}  // namespace
}  // namespace ranvel::bench

int main(int argc, char** argv) {
  using namespace ranvel;
  using namespace ranvel::bench;
  using namespace std::chrono_literals;
  long idleSeconds = 60, afterSeconds = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--after-seconds") == 0) afterSeconds = std::atol(argv[i + 1]);
  }
  QApplication application(argc, argv);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  PrintMachine(std::string("Qt platform ") + (platform ? platform : "(default)"));

  const DeviceFolder devices;
  const platform::DeviceRoots& roots = devices.roots();
  platform::PosixSerial serial(roots);
  const platform::UseSerialBackend useSerial(serial);

  // Beside the floor, the plainest Qt program of the same windows, idle in
  // the same process: four turns, the floor, the program, the program, the
  // floor, so that neither always comes later in the process's life.
  PrintHeading("idle: window open, acquisition stopped, " + std::to_string(idleSeconds) + " s");
  const auto turn = std::chrono::milliseconds(idleSeconds * 1000 / 2);
  const auto idleOf = [&](bool program) {
    const auto shown = program ? MakeProgramWindows() : MakePlainWindows();
    ShowAndWaitForPaint(shown->main());
    RunEventLoopFor(2s);  // let start-up work settle
    return CpuShare(turn) / 2;
  };
  double floor = 0, idle = 0;
  for (const bool program : {false, true, true, false}) (program ? idle : floor) += idleOf(program);
  const auto windows = MakeProgramWindows();
  ShowAndWaitForPaint(windows->main());
  RunEventLoopFor(2s);
  PrintFigure("plain Qt program, CPU", floor * 100, "% of core");
  PrintFigure("CPU per minute", idle * 60, "s");
  PrintFigure("CPU", idle * 100, "% of core", Aim{Aim::kBelow, std::max(floor * 100, 0.001)});

  // An instrument that is unplugged a few seconds into acquisition.
  sim::SimProcess instrument(RANVEL_SIM_PROGRAM, {"--runtime-dir", roots.runtime.string(), "--rate",
                                                  "2", "--vanish-after", "3"});
  if (!instrument.started()) {
    std::fprintf(stderr, "simulator did not start: %s\n", instrument.error().c_str());
    return 1;
  }
  PortName = instrument.name();
  fRanvel->bReadClick();  // START
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (Running == 1 && std::chrono::steady_clock::now() < deadline) RunEventLoopFor(100ms);
  PrintHeading("after an unplug: " + std::to_string(afterSeconds) + " s after acquisition ended");
  PrintFigure("acquisition ended by itself", Running == 0 ? 1 : 0, "yes=1");
  const double after = CpuShare(std::chrono::seconds(afterSeconds));
  PrintFigure("CPU per minute", after * 60, "s");
  PrintFigure("CPU", after * 100, "% of core", Aim{Aim::kBelow, 0.2});
  PrintHeading("whole run");
  PrintFigure("peak RSS", PeakRssMiB(), "MiB");
  return 0;
}
