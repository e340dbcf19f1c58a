/*
 * Tries the sizes from the largest down, asking the caller's measure about each control that has
 * text, and stops at the first size where all fit.
 */
#include "ui/TextFit.h"

namespace ranvel::ui {

ControlText TextToFit(const ControlDescription& control) {
  switch (control.kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kLabel:
    case ControlKind::kButton:
    case ControlKind::kCloseButton: return CaptionOf(control);
    case ControlKind::kEdit:
      return control.readOnly ? ControlText{.cp1251 = kValueSample} : ControlText{};
    case ControlKind::kComboBox: return {};
  }
  return {};
}

double FittingPointSize(const FormDescription& form, const FitsWhole& fits) {
  const auto allFit = [&](double points) {
    for (const ControlDescription& control : form.controls) {
      const ControlText text = TextToFit(control);
      if (!text.empty() && !fits(control, text, points)) return false;
    }
    return true;
  };
  // Counted in steps, so that no rounding of the sizes creeps in.
  const int steps = static_cast<int>((kFormPointSize - kSmallestPointSize) / kPointStep);
  // (8 - 6) / 0.25 gives 8 steps, so 8.0 down to 6.25 are tested; 6.0 is returned unmeasured, even
  // if some text is still too wide.
  for (int step = 0; step < steps; ++step) {
    const double points = kFormPointSize - step * kPointStep;
    if (allFit(points)) return points;
  }
  return kSmallestPointSize;
}

}  // namespace ranvel::ui
