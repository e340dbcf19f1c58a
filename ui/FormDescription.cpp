/*
 * Looks up controls by name in a form's table and answers questions about a single control from
 * its fields.
 */
#include "ui/FormDescription.h"

namespace ranvel::ui {

const ControlDescription* FindControl(const FormDescription& form, std::string_view name) {
  for (const ControlDescription& control : form.controls)
    if (name == control.name) return &control;
  return nullptr;
}

ControlText CaptionOf(const ControlDescription& control) {
  return {.cp1251 = control.caption, .utf8 = control.captionUtf8};
}

bool ClosesForm(const ControlDescription& control) {
  return control.kind == ControlKind::kCloseButton;
}

Rect RectInForm(const FormDescription& form, const ControlDescription& control) {
  Rect rect = control.rect;
  // Adds the origin of each enclosing group: eBx at (32, 24) in gbIndicator at (8, 8) gives (40,
  // 32). An unknown parent name ends the walk.
  for (const ControlDescription* parent = control.parent ? FindControl(form, control.parent)
                                                         : nullptr;
       parent != nullptr;
       parent = parent->parent ? FindControl(form, parent->parent) : nullptr) {
    rect.left += parent->rect.left;
    rect.top += parent->rect.top;
  }
  return rect;
}

}  // namespace ranvel::ui
