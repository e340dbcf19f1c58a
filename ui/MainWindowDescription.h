// The main window, fRanvel: the four readings with their units, the port
// group with the port list, START/STOP and the status field, and Info and
// Off.
#pragma once

#include "ui/FormDescription.h"

namespace ranvel::ui {

inline constexpr int kTimerIntervalMs = 100;

const FormDescription& MainWindowForm();

}  // namespace ranvel::ui
