// How the program ends: when its main window closes, whatever other window
// is open or hidden; and when the system asks it to (SIGTERM, SIGINT from a
// terminal, SIGHUP when that terminal closes), the ordinary way: the main
// window is closed as its close box closes it, so the port is released and
// the program exits with 0. The signals are watched in ProgramEndPosix.cpp.
#pragma once

#include <memory>

class QDialog;
class QWidget;

namespace ranvel::ui {

// Ends the application's message loop once `mainWindow` has closed.
void EndProgramWhenClosed(QDialog& mainWindow);

class CloseOnTerminationSignals {
 public:
  explicit CloseOnTerminationSignals(QWidget& window);
  ~CloseOnTerminationSignals();
  CloseOnTerminationSignals(const CloseOnTerminationSignals&) = delete;
  CloseOnTerminationSignals& operator=(const CloseOnTerminationSignals&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace ranvel::ui
