#include "bench/ReadingCpu.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "bench/BenchFigures.h"
#include "bench/DeviceFolder.h"
#include "bench/ProgramWindows.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "simulator/SimProcess.h"
#include "text/Cp1251.h"
#include "text/OutputTexts.h"

namespace ranvel::bench {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Reader {
  kProgram,       // the program's windows, started with their START button
  kPlainWindows,  // the plain windows' fields, fed by the same poll
  kNoWindow,      // the same poll on the same timer, its texts going nowhere
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// The plainest display of the poll's texts: each set on its stock field as
// it comes, decoded from Windows-1251 on the way.
class PlainFieldTexts final : public OutputTexts {
 public:
  // The plain main window's line edits in the order it makes them: the four
  // values, then the status.
  explicit PlainFieldTexts(QDialog& window) : fields_(window.findChildren<QLineEdit*>()) {
    if (fields_.size() != 5) Fail("the plain window has no four value fields and a status");
  }
  void SetReady(std::string_view text) override { Set(4, text); }
  void SetReadCaption(std::string_view) override {}
  void SetBx(std::string_view text) override { Set(0, text); }
  void SetBy(std::string_view text) override { Set(1, text); }
  void SetBz(std::string_view text) override { Set(2, text); }
  void SetB(std::string_view text) override { Set(3, text); }

 private:
  void Set(qsizetype field, std::string_view text) {
    fields_[field]->setText(QString::fromStdString(text::Cp1251ToUtf8(text)));
  }
  QList<QLineEdit*> fields_;
};

// The per cent of a core this process used over `turn`, `reader` showing
// what a simulated instrument sends at 10 frames a second.
double TurnCpuPercent(const fs::path& simulator, std::uint64_t seed, Reader reader,
                      std::chrono::seconds turn) {
  const DeviceFolder devices;
  const platform::DeviceRoots& roots = devices.roots();
  sim::SimProcess instrument(simulator, {"--runtime-dir", roots.runtime.string(), "--rate", "10",
                                         "--seed", std::to_string(seed), "--fail-on-input"});
  if (!instrument.started()) Fail("simulator did not start: " + instrument.error());
  platform::PosixSerial serial(roots);
  const platform::UseSerialBackend useSerial(serial);
  PortName = instrument.name();

  std::unique_ptr<ShownWindows> windows;
  if (reader == Reader::kProgram) windows = MakeProgramWindows();
  if (reader == Reader::kPlainWindows) windows = MakePlainWindows();
  if (windows) ShowAndWaitForPaint(windows->main());

  QAbstractButton* startStop = nullptr;
  std::optional<PlainFieldTexts> plain;
  std::optional<BindOutputTexts> bound;
  QTimer tick;
  if (reader == Reader::kProgram) {
    startStop = windows->main().findChild<QAbstractButton*>("bRead");
    if (startStop == nullptr) Fail("no START button");
    startStop->click();
  } else {
    // With no window bound, the poll's texts go nowhere.
    if (reader == Reader::kPlainWindows) bound.emplace(plain.emplace(windows->main()));
    Running = 1;
    OpenPort();
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [] {
      if (Running != 1) return;
      ReadFrame();
      ShowResult();
    });
    tick.start();
  }

  RunEventLoopFor(2s);
  const double cpuBefore = CpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  RunEventLoopFor(turn);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double cpu = CpuSeconds() - cpuBefore;
  if (Running == 0) Fail("acquisition gave up while reading 10 frames/s");

  if (startStop != nullptr) {
    startStop->click();  // STOP
  } else {
    tick.stop();
    Running = 0;
    ClosePort();
  }
  instrument.Stop();
  return 100.0 * cpu / seconds;
}

}  // namespace

ReadingCpu MeasureReadingCpu(const fs::path& simulator, std::uint64_t seed,
                             std::chrono::seconds turn) {
  ReadingCpu cpu;
  for (const Reader reader : {Reader::kNoWindow, Reader::kPlainWindows, Reader::kProgram,
                              Reader::kProgram, Reader::kPlainWindows, Reader::kNoWindow}) {
    const double share = TurnCpuPercent(simulator, seed, reader, turn) / 2;
    (reader == Reader::kProgram        ? cpu.program
     : reader == Reader::kPlainWindows ? cpu.plainWindows
                                       : cpu.noWindow) += share;
  }
  return cpu;
}

}  // namespace ranvel::bench
