#include "ui/qt/ProgramEnd.h"

namespace ranvel::ui {

// A window program on Windows is asked to end by messages to its windows,
// which close the main window already.
struct CloseOnTerminationSignals::Watch {};

CloseOnTerminationSignals::CloseOnTerminationSignals(QWidget&)
    : watch_(std::make_unique<Watch>()) {}

CloseOnTerminationSignals::~CloseOnTerminationSignals() = default;

}  // namespace ranvel::ui
