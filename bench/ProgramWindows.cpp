/*
 * Builds the program's two windows for a benchmark, keeps them until the returned object is
 * destroyed, and runs the event loop for the caller until a paint or a time-out. Each wait has a
 * nested loop of its own, so control returns to the caller with the windows still alive. A
 * QApplication must exist before any of this is called.
 */
#include "bench/ProgramWindows.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "ui/MainWindowHandlers.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/Form.h"
#include "ui/qt/Inform.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel::bench {

namespace {

class ProgramWindows final : public ShownWindows {
 public:
  ProgramWindows() {
    ui::SetApplicationTitle(ui::kApplicationTitle);
    QApplication::setWindowIcon(ui::ApplicationIcon());
    mainWindow_ = std::make_unique<ui::FormObject<TfRanvel>>(fRanvel);
    informationWindow_ = std::make_unique<ui::FormObject<TfInform>>(fInform);
  }
  QDialog& main() override { return **mainWindow_; }

 private:
  std::unique_ptr<ui::FormObject<TfRanvel>> mainWindow_;
  std::unique_ptr<ui::FormObject<TfInform>> informationWindow_;
};

class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the event before the window does. Quitting only marks the loop to end, so
    // the window still handles this paint before the wait returns.
    if (event->type() == QEvent::Paint) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

std::unique_ptr<ShownWindows> MakeProgramWindows() { return std::make_unique<ProgramWindows>(); }

void ShowAndWaitForPaint(QDialog& window) {
  QEventLoop loop;
  FirstPaint watch(loop);
  window.installEventFilter(&watch);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never wait for ever
  window.show();
  loop.exec();
  window.removeEventFilter(&watch);
}

void RunEventLoopFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace ranvel::bench
