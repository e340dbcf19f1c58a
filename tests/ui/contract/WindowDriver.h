// The program's two windows as an operator meets them, through one small
// interface that each front end's tests implement in their toolkit: make
// the forms, press a control, send a key to the focus, pick an entry, and
// read back a control's text, rectangle, state and style and what it
// paints. The window contract (WindowContract.h) runs on it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/FakeSerial.h"
#include "tests/ui/contract/TextOracle.h"

namespace ranvel::testing {

// Keys the operator sends to the control with the focus.
enum class Key {
  kTab,
  kBackTab,
  kEnter,
  kKeypadEnter,
  kSpace,
  kEscape,
  kUp,
  kDown,
  kHome,
  kEnd,
  kF4
};

// In device pixels: a control's in its form's client area, a form's frame
// and the screen's on the screen.
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// What the caption bar and the border of a form offer.
struct FormStyle {
  bool systemMenu = false;
  bool minimizeBox = false;
  bool maximizeBox = false;
  bool sizable = false;
};

// What the error box showed while it was open.
struct SeenErrorBox {
  bool seen = false;
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  bool errorIcon = false;
  int buttons = 0;
  // Whether the program's windows took a click behind the box.
  bool windowsTookInput = true;
  // eB once a tick had written it behind the box.
  std::string valueBehind;
};

// The rows of the open port list.
struct ListRows {
  int rowHeight = 0;
  int visibleRows = 0;
  bool scrolls = false;
};

// One front end's windows, made afresh (as at start, on their own fake
// serial layer) for each test. Controls are named by their object names,
// the forms by theirs ("fRanvel", "fInform").
class WindowDriver {
 public:
  virtual ~WindowDriver() = default;

  virtual platform::FakeSerial& fake() = 0;
  // A length designed at 96 DPI as the forms are laid out now.
  virtual int Scaled(int pixels) const = 0;

  // Shows the form, raised and active, and waits until it is.
  virtual bool Show(std::string_view form) = 0;
  virtual bool Visible(std::string_view form) const = 0;
  virtual bool Active(std::string_view form) const = 0;
  // Moves the form's frame to `left`, `top` of the screen.
  virtual void MoveTo(std::string_view form, int left, int top) = 0;
  // The form's close box.
  virtual void CloseBox(std::string_view form) = 0;
  // Lets the windows handle what waits for them (ticks among it) until
  // `done` holds or `within` has passed; whether it holds.
  virtual bool WaitUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds within = std::chrono::seconds(20)) = 0;

  // A click on the control, as the operator's mouse gives it.
  virtual void Press(std::string_view control) = 0;
  // A key pressed and released on the control with the focus.
  virtual void Send(Key key) = 0;
  // A letter typed there.
  virtual void Type(char letter) = 0;
  // The port list as the operator works it: about to open (rebuilt), and
  // its entry `index` shown, a pick.
  virtual void DropDown() = 0;
  virtual void Pick(int index) = 0;
  // A click on entry `index` of the open list.
  virtual void ClickEntry(int index) = 0;
  virtual bool ListOpen() const = 0;
  virtual std::vector<std::string> Entries() const = 0;
  virtual int ShownEntry() const = 0;
  virtual ListRows OpenListRows() const = 0;
  // The type-ahead search's clock (the tests move it by hand).
  virtual void SetTypeAheadClock(std::function<std::chrono::steady_clock::time_point()> clock) = 0;

  // A control's text (a form's: its caption), as UTF-8.
  virtual std::string Text(std::string_view control) const = 0;
  // Sets a field's text as the logic's output texts do.
  virtual void SetText(std::string_view control, std::string_view utf8) = 0;
  virtual Box Rect(std::string_view control) const = 0;
  virtual bool Enabled(std::string_view control) const = 0;
  virtual bool TabStop(std::string_view control) const = 0;
  virtual bool ReadOnly(std::string_view control) const = 0;
  virtual bool DefaultButton(std::string_view control) const = 0;
  virtual bool HasCloseGlyph(std::string_view control) const = 0;
  virtual FormStyle StyleOf(std::string_view form) const = 0;
  virtual bool HasWindowIcon(std::string_view form) const = 0;
  virtual bool Modal(std::string_view form) const = 0;
  virtual Box Frame(std::string_view form) const = 0;
  virtual Box Screen() const = 0;
  // How many windows of the information window there are.
  virtual int InformationWindows() const = 0;
  // The name of the control with the keyboard focus; empty for none.
  virtual std::string FocusName() const = 0;

  // What a screen reader reads as the control's name (nothing where the
  // system's interface for it answers nothing at all, as Wine's for a few
  // controls), and the controls of `form` in the order it meets them.
  virtual std::optional<std::string> AccessibleName(std::string_view control) const = 0;
  virtual std::vector<std::string> ReadingOrder(std::string_view form) const = 0;

  // What the control paints of itself; and its text drawn unclipped in the
  // Cyrillic version of its font on a bitmap wider than the text.
  virtual GreyImage Painted(std::string_view control) const = 0;
  virtual GreyImage DrawnWhole(std::string_view control) const = 0;

  // Runs the message loop as the program's entry does, closing the main
  // window by `how` ("Off" or "close box") inside it; the loop's exit code.
  virtual int EndBy(std::string_view how) = 0;
  // Opens the port list by its key while discovery fails, watches the box
  // that shows it, and closes the box once a tick has written eB behind it.
  virtual SeenErrorBox OpenListWithFailingDiscovery() = 0;
};

}  // namespace ranvel::testing
