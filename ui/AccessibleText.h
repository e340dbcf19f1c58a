// What a screen reader reads of each control, the same on every front end.
// A control with a caption of its own (a button, a label, a group box) is
// read by that caption as it stands, which the toolkit gives. A field
// without one (a value field, the port list, the status field) is named by
// the label right before it in its group box, or else by its group's
// caption, and described by the label right after it in its group (the
// value fields' unit).
#pragma once

#include "ui/FormDescription.h"

namespace ranvel::ui {

struct AccessibleText {
  ControlText name;         // empty: the control's own caption, as it stands
  ControlText description;  // empty for none
};

AccessibleText AccessibleTextOf(const FormDescription& form, const ControlDescription& control);

}  // namespace ranvel::ui
