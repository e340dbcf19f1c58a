// What the program's two windows share on Windows: a form is a dialog of the
// dialog manager (for its keys: Tab order, Enter, Space, the default button)
// with a single, non-sizeable border, the button-face background, the
// forms' font and the window icon, and a child window per control of its
// description, each at its rectangle scaled by the screen's DPI, in the
// forms' font fitted to its texts (ui/TextFit.h). Escape and Enter without a
// button close nothing; a button that closes its form (ClosesForm) does what
// the close box does, and what that is the form says (OnClose).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/FormDescription.h"
#include "ui/FormObject.h"

struct IAccPropServices;

namespace ranvel::ui::win32 {

class Form {
 public:
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND Handle() const { return window_; }
  const FormDescription& Description() const { return description_; }

  // The control named `name`; nullptr for none.
  HWND Control(std::string_view name) const;
  // The name of a control of this form; empty for another window.
  std::string_view NameOf(HWND control) const;

  // The DPI the form is laid out for now.
  UINT Dpi() const { return dpi_; }

  // Made visible, raised to the top and activated.
  void ShowAndActivate();
  // Moves the keyboard focus to `control` as the dialog manager does (so
  // that a push button with the focus becomes the default one).
  void FocusControl(HWND control);

  // Whether `message` was one of the dialog manager's keys for a form of
  // the program, which it has then handled.
  static bool TakeDialogKey(MSG& message);

  // A client of accessibility asked for the form or one of its fields
  // (WM_GETOBJECT): the names and descriptions are set, once.
  void AnswerAccessibility();

 protected:
  // Creates the form, hidden, with its controls; `owner` stays under it.
  Form(const FormDescription& description, HWND owner);

  // A message of the form's own; true when handled, with its result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A notification of the control named `name` (BN_CLICKED, CBN_...).
  virtual void OnControlCommand(std::string_view name, UINT code, HWND control);
  // The close box, the system menu or Alt+F4 (WM_CLOSE).
  virtual void OnClose() = 0;

 private:
  struct Child {
    const ControlDescription* description;
    HWND window;
  };

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Each control at its place at dpi_, in font_.
  void CreateControls();
  // Fonts, icons, rectangles and the window's size for a new `dpi`
  // (WM_DPICHANGED), at the place that the system suggests.
  void LayOut(UINT dpi, const RECT* suggested);
  // The window's size at dpi_; at `suggested`, else where the form is
  // placed by its description.
  void PlaceForm(const RECT* suggested);
  // A control's rectangle at dpi_; a drop-down list's with its open list.
  RECT PlaceOf(const ControlDescription& control) const;
  void PlaceControl(const Child& child);
  // A drop-down list's rows, and its closed height the designed one.
  void FitComboBox(const Child& child) const;
  // The forms' font at `points` for dpi_, on the form and every control.
  void UseFont(double points);
  // The size of the font at which the texts fit (ui/TextFit.h), measured
  // before the controls exist or are changed.
  double FittingPoints() const;
  // The window's own pictures at dpi_, for a DPI other than its class's.
  void SetIcons();
  void RestoreFocus();
  void Annotate();
  void ReleaseChildren();

  const FormDescription& description_;
  HWND window_ = nullptr;
  std::vector<Child> children_;
  UINT dpi_ = 96;
  // The DPI of the pictures that the form has from its window class.
  UINT classDpi_ = 96;
  // The window's size for its client area at dpi_.
  SIZE frameSize_ = {0, 0};
  HFONT font_ = nullptr;
  double fontPoints_ = 0;
  // The control that had the focus when the form was last deactivated.
  HWND savedFocus_ = nullptr;
  // The names and descriptions given to fields, which are cleared when the
  // fields go; nullptr where the system has no service.
  IAccPropServices* accessibleNames_ = nullptr;
  std::vector<HWND> named_;
  bool annotated_ = false;
  // Set while the derived form's part exists, so that its overrides may run.
  bool ready_ = false;

 protected:
  // The derived form calls these at the end of its constructor and at the
  // start of its destructor.
  void MarkReady() { ready_ = true; }
  void MarkGoing() { ready_ = false; }
};

// Ends COM on the program's thread when a client of accessibility started
// it; once the forms are gone.
void EndAccessibility();


// The face of the forms' font at `dpi` and `points`: "MS Sans Serif" at
// 8 pt and 96 DPI, which its bitmap face is drawn for; its TrueType twin of
// the same widths, "Microsoft Sans Serif" (where the system lacks it, a
// face of much the same widths), at other DPIs and sizes, where the bitmap
// face would be scaled or has no size, and where the system's "MS Sans
// Serif" has no Cyrillic letters. The font asks for the Cyrillic character
// set in every face.
std::wstring FormFontFace(UINT dpi, double points);

}  // namespace ranvel::ui::win32
