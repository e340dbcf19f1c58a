// One rule, on every front end, for a face whose texts are wider than those
// of "MS Sans Serif", which the rectangles were drawn for: the forms' font
// is the largest size, from the designed 8 pt down in quarter points to
// 6 pt, at which every text that must show whole fits whole in its control.
// Controls keep their rectangles.
#pragma once

#include <functional>
#include <string_view>

#include "ui/FormDescription.h"

namespace ranvel::ui {

inline constexpr double kFormPointSize = 8.0;
inline constexpr double kSmallestPointSize = 6.0;
inline constexpr double kPointStep = 0.25;

// A value of eight characters, as long as a value field shows.
inline constexpr std::string_view kValueSample = "12345678";

// The text that `control` must show whole: its caption (a label, a button,
// a group box), or kValueSample in a value field; empty for the port list
// and the status field, whose texts are no design's.
ControlText TextToFit(const ControlDescription& control);

// Whether `text` fits whole in `control` in the forms' face at `points`:
// the front end measures it in its toolkit.
using FitsWhole =
    std::function<bool(const ControlDescription& control, const ControlText& text, double points)>;

// The forms' font size for `form`: the largest size from kFormPointSize
// down to kSmallestPointSize at which `fits` holds for every text to fit,
// else kSmallestPointSize. Each size is asked about for all controls
// before the next smaller one.
double FittingPointSize(const FormDescription& form, const FitsWhole& fits);

}  // namespace ranvel::ui
