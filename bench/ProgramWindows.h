// The windows a benchmark puts on screen: the program's, built as its entry
// builds them, or those of the plainest Qt program of the same content (the
// floor that any Qt 6 Widgets program showing them pays).
#pragma once

#include <QApplication>
#include <QDialog>
#include <chrono>
#include <functional>
#include <memory>

namespace ranvel::bench {

class ShownWindows {
 public:
  virtual ~ShownWindows() = default;
  virtual QDialog& main() = 0;
};

// As the program's entry: title, icon, main window, hidden information window.
std::unique_ptr<ShownWindows> MakeProgramWindows();
// The same two windows of stock widgets with the same captions, and a
// 100 ms timer.
std::unique_ptr<ShownWindows> MakePlainWindows();

// Shows `window` and runs the event loop until it has been painted once.
void ShowAndWaitForPaint(QDialog& window);

// Runs the event loop for `span`.
void RunEventLoopFor(std::chrono::milliseconds span);

}  // namespace ranvel::bench
