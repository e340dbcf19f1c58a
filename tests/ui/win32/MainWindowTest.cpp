// The main window on Windows: what only the system's windows show (the
// window contract, tests/ui/contract/, holds what both front ends do
// alike): each control's window class, the window's own settings, its font
// and DPI awareness, and the information window owned by it.
#include "tests/ui/win32/WindowsFixture.h"

#include <commctrl.h>

#include <vector>

#include "ui/win32/Resources.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

class MainWindowTest : public WindowsTest {};

// A picture of the program's resources at `size` pixels square.
struct Picture {
  Picture(int id, int size)
      : icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                           IMAGE_ICON, size, size, LR_DEFAULTCOLOR))) {}
  ~Picture() {
    if (icon != nullptr) DestroyIcon(icon);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  HICON icon;
};

// What `icon` draws at `size` pixels square on white, row by row.
std::vector<COLORREF> Drawn(HICON icon, int size) {
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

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

// The application's icon on the task-bar button and in Alt+Tab, the
// window icon in both caption bars, each the program's own picture.
TEST_F(MainWindowTest, IconsAreThePrograms) {
  const int big = GetSystemMetrics(SM_CXICON);
  const int small = GetSystemMetrics(SM_CXSMICON);
  const Picture application(IDI_RANVEL, big);
  const Picture windowIcon(IDI_WINDOW, small);
  ASSERT_NE(ShownIcon(Main(), ICON_BIG), nullptr);
  EXPECT_EQ(Drawn(ShownIcon(Main(), ICON_BIG), big), Drawn(application.icon, big));
  for (const HWND form : {Main(), Info()}) {
    SCOPED_TRACE(TextOf(form));
    ASSERT_NE(ShownIcon(form, ICON_SMALL), nullptr);
    EXPECT_EQ(Drawn(ShownIcon(form, ICON_SMALL), small), Drawn(windowIcon.icon, small));
  }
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
