// Opening the port list with many run-time names: from the operator's
// drop-down to the open list painted, through the real window, discovery,
// the program's own POSIX backend and its folder of run-time names, with
// 1000 and 10,000 names beside one name.
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/ProgramWindows.h"
#include "ui/qt/PortComboBox.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

// One drop-down as the operator opens it, in milliseconds until the open
// list has been painted.
double DropDownMs(ui::PortComboBox& list) {
  QEventLoop loop;
  PaintWatch watch(loop);
  list.view()->viewport()->installEventFilter(&watch);
  const auto start = Clock::now();
  list.showPopup();
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never wait for ever
  loop.exec();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  list.view()->viewport()->removeEventFilter(&watch);
  list.hidePopup();
  QApplication::processEvents();
  return ms;
}

}  // namespace
}  // namespace ranvel::bench

int main(int argc, char** argv) {
  using namespace ranvel;
  using namespace ranvel::bench;
  namespace fs = std::filesystem;
  int runs = 5;
  std::vector<int> counts;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--names") == 0) counts.push_back(std::atoi(argv[i + 1]));
  }
  if (counts.empty()) counts = {1, 1000, 10000};
  QApplication application(argc, argv);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  PrintMachine(std::string("Qt platform ") + (platform ? platform : "(default)"));

  // The program's own backend and folder of run-time names, in a private
  // XDG_RUNTIME_DIR.
  char pattern[] = "/tmp/ranvel-bench-list-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  const fs::path folder = root / "ranvel" / "dosdevices";
  fs::create_directories(folder);
  ::chmod(folder.parent_path().c_str(), 0700);
  ::chmod(folder.c_str(), 0700);
  int master = -1, slave = -1;
  char device[256] = {};
  if (::openpty(&master, &slave, device, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "openpty failed\n");
    return 1;
  }
  const auto windows = MakeProgramWindows();
  ShowAndWaitForPaint(windows->main());

  // Names above the fixed numbering, each a link to the same terminal.
  int made = 0;
  double first = 0;
  for (const int count : counts) {
    for (; made < count; ++made)
      fs::create_symlink(device, folder / ("COM" + std::to_string(1000 + made)));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(DropDownMs(*fRanvel->cbPort));
    const double median = Median(times);
    if (first == 0) first = median;
    PrintHeading(std::to_string(count) + " run-time names, median of " + std::to_string(runs));
    PrintFigure("drop-down to the open list painted", median, "ms",
                count >= 10000 ? std::optional<Aim>(Aim{Aim::kBelow, 1000}) : std::nullopt);
    PrintFigure("entries in the list", fRanvel->cbPort->count(), "");
    PrintFigure("beside one name", median / first, "x");
  }
  PrintHeading("whole run");
  PrintFigure("peak RSS", PeakRssMiB(), "MiB");
  ::close(master);
  ::close(slave);
  fs::remove_all(root);
  return 0;
}
