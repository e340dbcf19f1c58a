// The program's two Windows windows as at start, on the fake serial layer,
// for one test; and the operator's keys and clicks, delivered as the
// system delivers them: to the window with the focus, through the
// program's own message loop and its dialog manager.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/FakeSerial.h"
#include "ui/win32/Inform.h"
#include "ui/win32/Ranvel_1.h"

namespace ranvel::testing {

// Puts the module-level state back as at start when made and when gone.
struct StartState {
  StartState();
  ~StartState();
};

// Wine's desktop process ends a moment after the last window on it has
// gone, and a program that makes its first window meanwhile is refused
// it. A hidden window of the test's own, made (again, until the desktop
// answers) before the forms and kept until after them, keeps the desktop
// there for the test's whole run. It never shows and takes no focus.
class DesktopHold {
 public:
  DesktopHold();
  ~DesktopHold();
  DesktopHold(const DesktopHold&) = delete;
  DesktopHold& operator=(const DesktopHold&) = delete;

 private:
  HWND window_ = nullptr;
};

class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest();
  ~WindowsTest() override;

  // Shows the main window and waits until it is active.
  bool ShowMain();

  HWND Main() const { return fRanvel->Handle(); }
  HWND Info() const { return fInform->Handle(); }
  // The control of either window named `name`.
  HWND C(std::string_view name) const;
  // The name of the control with the keyboard focus; empty for none.
  std::string FocusName() const;

  StartState start;
  DesktopHold desktop;
  platform::FakeSerial fake;

 private:
  platform::UseSerialBackend useFake_{fake};

 protected:
  ui::FormObject<TfRanvel> main{fRanvel};
  ui::FormObject<TfInform> inform{fInform};
};

// Handles every message waiting in the queue, as the program's loop does;
// true when the main window asked the loop to end (WM_QUIT).
bool Pump();
// Pumps until `done` holds or `within` has passed; whether it holds.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds within = std::chrono::seconds(20));

// A key pressed and released on the control with the focus; with Shift
// held when `shift`.
void Press(UINT key, bool shift = false);
// A character typed on the control with the focus.
void Type(wchar_t letter);
// A click on a button, as BM_CLICK gives it.
void Click(HWND button);

// The text of a window, as UTF-8.
std::string TextOf(HWND window);
std::string Utf8FromWide(std::wstring_view wide);
// The window class of a window ("Button", "Static", ...).
std::string ClassOf(HWND window);
// UTF-8 from Windows-1251.
std::string Utf8(std::string_view cp1251);

// The icon that Windows shows for `window` at `size` (ICON_BIG: its
// task-bar button and Alt+Tab; ICON_SMALL: its caption bar): the window's
// own, else its window class's; nullptr for none.
HICON ShownIcon(HWND window, WPARAM size);

// Where `window` stands in the client area of `form`.
RECT RectInClient(HWND window, HWND form);

}  // namespace ranvel::testing
