// The main window on Windows: what only the system's windows show (the
// window contract, tests/ui/contract/, holds what both front ends do
// alike): each control's window class, the window's own settings, its font
// and DPI awareness, and the information window owned by it.
#include "tests/ui/win32/WindowsFixture.h"

#include <commctrl.h>

using namespace ranvel;
using namespace ranvel::testing;

namespace {

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

class MainWindowTest : public WindowsTest {};

}  // namespace

TEST_F(MainWindowTest, ControlsAreTheSystemsOwnOnTheWindow) {
  const struct {
    const char* name;
    const char* windowClass;
  } controls[] = {
      {"gbIndicator", "Button"}, {"lBx", "Static"},       {"lBy", "Static"},
      {"lBz", "Static"},         {"lB", "Static"},        {"eBx", "Edit"},
      {"eBy", "Edit"},           {"eBz", "Edit"},         {"eB", "Edit"},
      {"lBx_01", "Static"},      {"lBy_01", "Static"},    {"lBz_01", "Static"},
      {"lB_01", "Static"},       {"gbCOMport", "Button"}, {"cbPort", "ComboBox"},
      {"bRead", "Button"},       {"eReady", "Edit"},      {"bInfo", "Button"},
      {"bbExit", "Button"},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    const HWND window = C(control.name);
    ASSERT_NE(window, nullptr);
    // Siblings on the form, a group box's controls inside its rectangle.
    EXPECT_EQ(GetParent(window), Main());
    EXPECT_EQ(ClassOf(window), control.windowClass);
  }
  for (const ui::ControlDescription& control : fInform->Description().controls)
    EXPECT_EQ(GetParent(C(control.name)), Info()) << control.name;
}

TEST_F(MainWindowTest, WindowSettings) {
  const LONG_PTR style = StyleOf(Main());
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(StyleOf(Info()) & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_EQ(GetWindow(Main(), GW_OWNER), nullptr);  // its own task-bar button
  // The application's icon on the task-bar button, the window icon, the
  // same picture, in both caption bars.
  EXPECT_NE(ShownIcon(Main(), ICON_BIG), nullptr);
  EXPECT_NE(ShownIcon(Main(), ICON_SMALL), nullptr);
  EXPECT_NE(ShownIcon(Main(), ICON_SMALL), ShownIcon(Main(), ICON_BIG));
  EXPECT_EQ(ShownIcon(Info(), ICON_SMALL), ShownIcon(Main(), ICON_SMALL));

  // The button-face background.
  const HDC dc = GetDC(Main());
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      Main(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Main())));
  ReleaseDC(Main(), dc);
  LOGBRUSH fill{};
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(GetObjectW(brush, sizeof fill, &fill), 0);
  EXPECT_EQ(fill.lbColor, GetSysColor(COLOR_BTNFACE));
}

TEST_F(MainWindowTest, FontIsEightPointMsSansSerifScaled) {
  for (const char* name : {"gbIndicator", "lBx", "eBx", "cbPort", "bRead", "eReady", "bbExit"}) {
    SCOPED_TRACE(name);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(C(name), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW described{};
    ASSERT_NE(GetObjectW(font, sizeof described, &described), 0);
    // 8 pt, or smaller down to 6 pt where the system's face is wider.
    EXPECT_LE(described.lfHeight, -MulDiv(6, static_cast<int>(fRanvel->Dpi()), 72));
    EXPECT_GE(described.lfHeight, -MulDiv(8, static_cast<int>(fRanvel->Dpi()), 72));
    EXPECT_EQ(described.lfCharSet, RUSSIAN_CHARSET);
    const std::wstring face = described.lfFaceName;
    EXPECT_TRUE(face == L"MS Sans Serif" || face == L"Microsoft Sans Serif" || face == L"Arial" ||
                face == L"Liberation Sans");
  }
}

TEST_F(MainWindowTest, WindowsAreDpiAware) {
  EXPECT_TRUE(IsProcessDPIAware());
  const HDC screen = GetDC(nullptr);
  const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(fRanvel->Dpi(), dpi);
  EXPECT_EQ(fInform->Dpi(), dpi);
}

// Over the main window, and with no task-bar button of its own.
TEST_F(MainWindowTest, InformationWindowIsOwnedByTheMainWindow) {
  ASSERT_TRUE(ShowMain());
  Click(C("bInfo"));
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Info(); }));
  EXPECT_EQ(GetWindow(Info(), GW_OWNER), Main());
}
