// The Qt control of each kind of the windows' description, and a form's
// controls made from its description: placed at their rectangles in their
// group boxes, with their captions, in the form's Tab order.
#pragma once

#include "ui/FormDescription.h"

class QWidget;

namespace ranvel::ui {

// The control that `control` describes, in `parent`, named and placed.
QWidget* CreateControl(const ControlDescription& control, QWidget& parent);

// Creates every control of `description` in `form`, in Tab order, with
// what screen readers read of it (ui/AccessibleText.h). A button that
// closes its form (ClosesForm) closes it.
void CreateControls(QWidget& form, const FormDescription& description);

}  // namespace ranvel::ui
