// A form of a test's own controls, for the rules that look at a form's
// controls only: its other settings do not count.
#pragma once

#include <span>

#include "ui/FormDescription.h"

namespace ranvel::ui {

inline FormDescription TestForm(std::span<const ControlDescription> controls) {
  return {.name = "fTest",
          .caption = {},
          .clientWidth = 1000,
          .clientHeight = 1000,
          .minimizeBox = false,
          .placement = Placement::kDesigned,
          .left = 0,
          .top = 0,
          .controls = controls,
          .firstFocus = controls.front().name};
}

}  // namespace ranvel::ui
