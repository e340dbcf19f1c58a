// The program's windows described once, with no toolkit: each form's
// settings and each control's name, kind, parent, rectangle, caption and
// part in the keyboard's Tab order. A front end creates what is described
// here, draws it in its toolkit and forwards the operator's events to the
// handlers (ui/MainWindowHandlers.h); it decides nothing of its own: what
// it needs decided is decided here and beside this file, with no toolkit.
#pragma once

#include <span>
#include <string_view>

namespace ranvel::ui {

enum class ControlKind {
  kGroupBox,
  kLabel,
  kEdit,         // a one-line field; the logic or the front end writes its text
  kButton,       // a push button
  kCloseButton,  // a push button of the close kind, with the platform's close glyph
  kComboBox,     // a drop-down list of entries only, with no typing into it
};

// In pixels of the parent's client area, as designed at 96 DPI; a front
// end scales them by the screen's DPI.
struct Rect {
  int left;
  int top;
  int width;
  int height;
};

struct ControlDescription {
  const char* name;  // the object name
  ControlKind kind;
  // The group box that holds the control; nullptr for the form itself.
  const char* parent;
  Rect rect;
  // Windows-1251; empty for none. A contact line adds `captionUtf8` after
  // it (see ControlText).
  std::string_view caption;
  const char* captionUtf8 = nullptr;
  // Takes the keyboard focus by Tab and by a click.
  bool tabStop = false;
  bool enabled = true;
  // The form's default button: Enter presses it while the focus is on a
  // control that is not a button.
  bool defaultButton = false;
  // Shows its text and takes no input, yet keeps its ordinary look.
  bool readOnly = false;
  // A drop-down list: the height of a row of its open list, and how many
  // rows the open list shows (at least one) before it scrolls.
  int itemHeight = 0;
  int visibleItems = 0;
};

// A text of the windows: Windows-1251, and after it a tail in UTF-8 of the
// build's own (a contact line's contents), which may hold any character.
struct ControlText {
  std::string_view cp1251;
  const char* utf8 = nullptr;

  bool empty() const { return cp1251.empty() && (utf8 == nullptr || *utf8 == '\0'); }
};

// The caption that `control` is made with; empty for none.
ControlText CaptionOf(const ControlDescription& control);

// Whether pressing `control` closes its form, as the form's close box does:
// the buttons of the close kind.
bool ClosesForm(const ControlDescription& control);

enum class Placement {
  kScreenCentre,  // in the centre of the screen
  kDesigned,      // at `left`, `top` from the screen's top left corner
};

struct FormDescription {
  const char* name;
  std::string_view caption;  // Windows-1251
  int clientWidth;
  int clientHeight;
  // Both forms have a single, non-sizeable border, a system menu and a
  // close box, and no maximise box.
  bool minimizeBox;
  Placement placement;
  int left;
  int top;
  // Every control, in the form's Tab order: a group box is followed by its
  // own controls. A label stands right before the field that it names, so
  // that a screen reader reads the field by it.
  std::span<const ControlDescription> controls;
  // The control that has the focus when the form first becomes active.
  const char* firstFocus;
};

// The control of `form` named `name`; nullptr when it has none.
const ControlDescription* FindControl(const FormDescription& form, std::string_view name);

// Where `control` stands in the form's client area: its rectangle moved by
// its group box's origin.
Rect RectInForm(const FormDescription& form, const ControlDescription& control);

}  // namespace ranvel::ui
