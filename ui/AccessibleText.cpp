/*
 * Finds the name and description of an edit field or combo box without a caption by looking at its
 * neighbours in the form's control array. Adjacency there carries meaning: a control inserted
 * between a field and its label changes what is read. For other controls both texts stay empty.
 */
#include "ui/AccessibleText.h"

#include <cstddef>
#include <string_view>

namespace ranvel::ui {

namespace {

bool ReadByItsLabels(const ControlDescription& control) {
  return (control.kind == ControlKind::kEdit || control.kind == ControlKind::kComboBox) &&
         control.caption.empty() && control.captionUtf8 == nullptr;
}

// Names are compared by content, not address; a null parent, the form itself, matches only another
// null.
bool SameGroup(const ControlDescription& a, const ControlDescription& b) {
  if (a.parent == nullptr || b.parent == nullptr) return a.parent == b.parent;
  return std::string_view(a.parent) == b.parent;
}

// The label at `index` of the form's controls, when it stands in the group
// of `control`; nullptr otherwise.
const ControlDescription* LabelBeside(const FormDescription& form, std::size_t index,
                                      const ControlDescription& control) {
  if (index >= form.controls.size()) return nullptr;
  const ControlDescription& label = form.controls[index];
  return label.kind == ControlKind::kLabel && SameGroup(label, control) ? &label : nullptr;
}

}  // namespace

AccessibleText AccessibleTextOf(const FormDescription& form, const ControlDescription& control) {
  AccessibleText text;
  if (!ReadByItsLabels(control)) return text;
  // The index comes from the address, so `control` must be the array's own element, not a copy.
  const auto index = static_cast<std::size_t>(&control - form.controls.data());
  if (index >= form.controls.size()) return text;
  if (const ControlDescription* before =
          index > 0 ? LabelBeside(form, index - 1, control) : nullptr)
    text.name = CaptionOf(*before);
  else if (const ControlDescription* group =
               control.parent != nullptr ? FindControl(form, control.parent) : nullptr)
    text.name = CaptionOf(*group);
  if (const ControlDescription* after = LabelBeside(form, index + 1, control))
    text.description = CaptionOf(*after);
  return text;
}

}  // namespace ranvel::ui
