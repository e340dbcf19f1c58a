// The windows a benchmark puts on screen: the program's, built as its entry
// builds them, or a bare Qt window of the same size (the floor that any Qt 6
// Widgets program pays).
#pragma once

#include <QApplication>
#include <QDialog>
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
// A plain dialog of the main window's size and title.
std::unique_ptr<ShownWindows> MakeBareWindow();

// Shows `window` and runs the event loop until it has been painted once.
void ShowAndWaitForPaint(QDialog& window);

}  // namespace ranvel::bench
