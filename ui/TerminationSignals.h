// Ending the program by a request of the system (SIGTERM, SIGINT from a
// terminal, SIGHUP when that terminal closes) the ordinary way: the main window is closed as its close box
// closes it, so the port is released and the program exits with 0.
#pragma once

#include <memory>

class QWidget;

namespace ranvel::ui {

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
