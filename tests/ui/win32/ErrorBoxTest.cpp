// A failed port discovery on Windows: the error box's text and look, that
// it blocks the windows while acquisition goes on behind it, and that the
// list keeps its entries afterwards.
#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "text/Cp1251.h"
#include "ui/MainWindowHandlers.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

struct FullStop {
  const char* what;
  std::string_view message;  // Windows-1251
  std::string_view text;
};

const FullStop kFullStops[] = {
    {"Empty", "", ""},
    {"Letter", "Access denied", "Access denied."},
    {"CyrillicLetterAbove7F", "\xCE\xF8\xE8\xE1\xEA\xE0", "\xCE\xF8\xE8\xE1\xEA\xE0."},
    {"FullStop2E", "Done.", "Done."},
    {"Hyphen2D", "a -", "a -"},
    {"LineBreak", "a\r\n", "a\r\n"},
    {"Slash2F", "a/", "a/."},
    {"Digit", "code 5", "code 5."},
};

class ErrorBoxText : public ::testing::TestWithParam<FullStop> {};

// What the box showed while it was open.
struct SeenBox {
  HWND box = nullptr;
  std::string caption, text;
  bool icon = false;
  int buttons = 0;
  // Disabled windows take no input from the mouse or the keyboard.
  bool mainEnabled = true, informEnabled = true;
  std::string valueBehind;  // eB once a tick had updated it behind the box
  bool closed = false;
};

SeenBox* gSeen = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (std::wstring(kind) == L"#32770" && window != fRanvel->Handle() &&
      window != fInform->Handle() && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK LookInside(HWND child, LPARAM seen) {
  auto& box = *reinterpret_cast<SeenBox*>(seen);
  wchar_t kind[16] = {};
  GetClassNameW(child, kind, 16);
  const std::wstring type = kind;
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if (type == L"Button") ++box.buttons;
  if (type == L"Static" && (style & SS_TYPEMASK) == SS_ICON) box.icon = true;
  if (type == L"Static" && (style & SS_TYPEMASK) != SS_ICON && !TextOf(child).empty())
    box.text = TextOf(child);
  return TRUE;
}

// Runs inside the box's own message loop, as the ticks do.
void CALLBACK WatchBox(HWND, UINT, UINT_PTR, DWORD) {
  SeenBox& seen = *gSeen;
  if (seen.closed) return;
  if (seen.box == nullptr) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) return;
    seen.box = box;
    seen.caption = TextOf(box);
    EnumChildWindows(box, LookInside, reinterpret_cast<LPARAM>(&seen));
    seen.mainEnabled = IsWindowEnabled(fRanvel->Handle()) != FALSE;
    seen.informEnabled = IsWindowEnabled(fInform->Handle()) != FALSE;
    // Cleared here: only a tick behind the box fills it again.
    SetWindowTextW(fRanvel->Control("eB"), L"");
    return;
  }
  const std::string value = TextOf(fRanvel->Control("eB"));
  if (value.empty()) return;
  seen.valueBehind = value;
  seen.closed = true;
  PostMessageW(seen.box, WM_COMMAND, IDOK, 0);
}

void CALLBACK CloseAnyBox(HWND, UINT, UINT_PTR, DWORD) {
  if (gSeen->box != nullptr) PostMessageW(gSeen->box, WM_CLOSE, 0, 0);
}

class ErrorBoxTest : public WindowsTest {};

}  // namespace

TEST_P(ErrorBoxText, GetsFullStopByLastByte) {
  EXPECT_EQ(ui::ErrorBoxText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxText, ::testing::ValuesIn(kFullStops),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ErrorBoxTest, FailedDiscoveryIsShownAndTheProgramGoesOn) {
  SetDevices({"COM3", "COM4"});
  ASSERT_TRUE(ShowMain());
  fInform->ShowAndActivate();  // open too: it takes no input either
  Pump();
  fRanvel->ShowAndActivate();
  Pump();
  const HWND list = C("cbPort");
  const int id = GetDlgCtrlID(list);
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(list));
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  // Frames for every tick from now on, so that acquisition goes on.
  for (int i = 0; i < 200; ++i) fake.QueueRead("Bx: 1.00 By: 2.00 Bz: 3.00 B:  3.74 \r\n");
  SendMessageW(C("bRead"), BM_CLICK, 0, 0);
  ASSERT_EQ(Running, 1);

  fake.QueueQuery({0, 5 /* ERROR_ACCESS_DENIED */, {}});
  fake.messages[5] = "Отказано в доступе\r\n"_cp1251;

  SeenBox seen;
  gSeen = &seen;
  const UINT_PTR watcher = SetTimer(nullptr, 0, 20, WatchBox);
  const UINT_PTR deadline = SetTimer(nullptr, 0, 60000, CloseAnyBox);  // never hang
  fRanvel->FocusControl(list);
  Pump();
  Press(VK_F4);  // the operator opens the list: the box is open till OK
  KillTimer(nullptr, watcher);
  KillTimer(nullptr, deadline);
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  gSeen = nullptr;

  ASSERT_NE(seen.box, nullptr);
  EXPECT_EQ(seen.caption, "Микротесламетр Ranvel V1.0");
  EXPECT_EQ(seen.text, "Отказано в доступе.");
  EXPECT_TRUE(seen.icon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_FALSE(seen.informEnabled);
  EXPECT_EQ(seen.valueBehind, "3.74");  // acquisition went on behind the box

  // The windows take input again; the list keeps its entries and the shown
  // one; the program goes on.
  EXPECT_TRUE(IsWindowEnabled(Main()));
  EXPECT_TRUE(IsWindowEnabled(Info()));
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(list), "COM3");
  EXPECT_EQ(PortName, "COM3");
  EXPECT_TRUE(IsWindowVisible(Main()));
}
