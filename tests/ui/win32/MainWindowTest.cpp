// The main window on Windows: its settings and controls, keyboard and
// focus, and its handlers' effect on acquisition, the picked port and the
// device.
#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "text/StatusTexts.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

using namespace ranvel;
using namespace ranvel::testing;
using platform::Op;

namespace {

const std::string kStart = Utf8(status::kStart);
const std::string kStop = Utf8(status::kStop);
const std::string kReady = Utf8(status::kReady);

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

struct Placed {
  const char* name;
  const char* windowClass;
  const char* group;  // nullptr: on the window itself
  RECT rect;          // left, top, right, bottom in its group, at 96 DPI
};

// Left, top, width, height as a rectangle.
constexpr RECT At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

const Placed kPlaced[] = {
    {"gbIndicator", "Button", nullptr, At(8, 8, 145, 137)},
    {"lBx", "Static", "gbIndicator", At(8, 32, 12, 13)},
    {"lBy", "Static", "gbIndicator", At(8, 56, 12, 13)},
    {"lBz", "Static", "gbIndicator", At(8, 80, 12, 13)},
    {"lB", "Static", "gbIndicator", At(8, 104, 7, 13)},
    {"eBx", "Edit", "gbIndicator", At(32, 24, 57, 21)},
    {"eBy", "Edit", "gbIndicator", At(32, 48, 57, 21)},
    {"eBz", "Edit", "gbIndicator", At(32, 72, 57, 21)},
    {"eB", "Edit", "gbIndicator", At(32, 96, 57, 21)},
    {"lBx_01", "Static", "gbIndicator", At(96, 32, 27, 13)},
    {"lBy_01", "Static", "gbIndicator", At(96, 56, 27, 13)},
    {"lBz_01", "Static", "gbIndicator", At(96, 80, 27, 13)},
    {"lB_01", "Static", "gbIndicator", At(96, 104, 27, 13)},
    {"gbCOMport", "Button", nullptr, At(160, 8, 89, 137)},
    {"cbPort", "ComboBox", "gbCOMport", At(8, 24, 73, 21)},
    {"bRead", "Button", "gbCOMport", At(8, 56, 73, 25)},
    {"eReady", "Edit", "gbCOMport", At(8, 96, 73, 21)},
    {"bInfo", "Button", nullptr, At(8, 152, 65, 25)},
    {"bbExit", "Button", nullptr, At(168, 152, 73, 25)},
};

class MainWindowPlacement : public WindowsTest, public ::testing::WithParamInterface<Placed> {};

}  // namespace

TEST_P(MainWindowPlacement, ControlStandsAtItsRectangleScaled) {
  const Placed& placed = GetParam();
  const HWND control = C(placed.name);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(GetParent(control), Main());
  EXPECT_EQ(ClassOf(control), placed.windowClass);
  POINT origin = {0, 0};
  if (placed.group != nullptr) {
    const Placed* group = nullptr;
    for (const Placed& other : kPlaced)
      if (std::string_view(other.name) == placed.group) group = &other;
    ASSERT_NE(group, nullptr);
    origin = {group->rect.left, group->rect.top};
    // Inside its group box, as the group box stands.
    const RECT box = RectInClient(C(placed.group), Main());
    const RECT rect = RectInClient(control, Main());
    EXPECT_GE(rect.left, box.left);
    EXPECT_GE(rect.top, box.top);
    EXPECT_LE(rect.right, box.right);
    EXPECT_LE(rect.bottom, box.bottom);
  }
  const RECT rect = RectInClient(control, Main());
  EXPECT_EQ(rect.left, Scaled(origin.x + placed.rect.left));
  EXPECT_EQ(rect.top, Scaled(origin.y + placed.rect.top));
  // A label grows to its text where the system's face is wider.
  int width = Scaled(placed.rect.right - placed.rect.left);
  if (ClassOf(control) == "Static") width = std::max(width, ui::win32::TextWidth(control));
  EXPECT_EQ(rect.right - rect.left, width);
  EXPECT_EQ(rect.bottom - rect.top, Scaled(placed.rect.bottom - placed.rect.top));
}

INSTANTIATE_TEST_SUITE_P(Controls, MainWindowPlacement, ::testing::ValuesIn(kPlaced),
                         [](const auto& info) { return std::string(info.param.name); });

class MainWindowTest : public WindowsTest {
 protected:
  // A click on START/STOP with no tick after it: on a silent device a tick
  // would end acquisition by itself, sooner or later by the machine's load.
  void PressStartStop() { SendMessageW(C("bRead"), BM_CLICK, 0, 0); }
};

TEST_F(MainWindowTest, WindowSettings) {
  const LONG_PTR style = StyleOf(Main());
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_EQ(TextOf(Main()), "Микротесламетр Ranvel V1.0");
  EXPECT_EQ(GetWindow(Main(), GW_OWNER), nullptr);  // its own task-bar button

  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, Scaled(252));
  EXPECT_EQ(client.bottom, Scaled(183));

  // In the middle of the screen.
  RECT frame{};
  GetWindowRect(Main(), &frame);
  EXPECT_LE(std::abs((frame.left + frame.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);

  EXPECT_NE(SendMessageW(Main(), WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_NE(SendMessageW(Main(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(C("bbExit"), BM_GETIMAGE, IMAGE_ICON, 0), 0);  // the close glyph

  // The button-face background.
  const HDC dc = GetDC(Main());
  const auto brush =
      reinterpret_cast<HBRUSH>(SendMessageW(Main(), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(Main())));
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

TEST_F(MainWindowTest, NoCaptionIsCutOff) {
  EXPECT_EQ(CutCaptions(*fRanvel), std::vector<std::string>{});
}

TEST_F(MainWindowTest, WindowsAreDpiAware) {
  EXPECT_TRUE(IsProcessDPIAware());
  const HDC screen = GetDC(nullptr);
  const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(fRanvel->Dpi(), dpi);
  EXPECT_EQ(fInform->Dpi(), dpi);
}

TEST_F(MainWindowTest, StartsIdleWithEmptyFields) {
  ASSERT_TRUE(ShowMain());
  for (const char* field : {"eBx", "eBy", "eBz", "eB", "eReady"}) EXPECT_EQ(TextOf(C(field)), "");
  EXPECT_EQ(TextOf(C("bRead")), kStart);
  EXPECT_EQ(SendMessageW(C("cbPort"), CB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindowVisible(Info()));
  // Ticks come, and with acquisition off they do nothing.
  const auto since = std::chrono::steady_clock::now();
  PumpUntil([&] { return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300); });
  EXPECT_TRUE(fake.calls.empty());  // nothing is opened or listed at start
}

TEST_F(MainWindowTest, FirstFocusIsOffThenTabOrder) {
  ASSERT_TRUE(ShowMain());
  EXPECT_EQ(FocusName(), "bbExit");
  for (const char* next : {"bInfo", "cbPort", "bRead", "bbExit"}) {
    Press(VK_TAB);
    EXPECT_EQ(FocusName(), next);
  }
  for (const char* previous : {"bRead", "cbPort", "bInfo", "bbExit"}) {
    Press(VK_TAB, true);
    EXPECT_EQ(FocusName(), previous);
  }
}

namespace {

struct KeyCase {
  const char* what;
  int tabs;  // from the first focus owner, bbExit
  UINT key;
  const char* effect;  // "closed", "info", "started" or "none"
};

const KeyCase kKeys[] = {
    {"EnterOnOffCloses", 0, VK_RETURN, "closed"},
    {"SpaceOnOffCloses", 0, VK_SPACE, "closed"},
    {"EnterOnInfoShowsInformation", 1, VK_RETURN, "info"},
    {"SpaceOnInfoShowsInformation", 1, VK_SPACE, "info"},
    {"EnterOnPortListPressesStart", 2, VK_RETURN, "started"},
    {"EnterOnStartStarts", 3, VK_RETURN, "started"},
    {"SpaceOnStartStarts", 3, VK_SPACE, "started"},
    {"EscapeOnOffDoesNothing", 0, VK_ESCAPE, "none"},
    {"EscapeOnInfoDoesNothing", 1, VK_ESCAPE, "none"},
    {"EscapeOnPortListDoesNothing", 2, VK_ESCAPE, "none"},
    {"EscapeOnStartDoesNothing", 3, VK_ESCAPE, "none"},
};

class MainWindowKeys : public WindowsTest, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(MainWindowKeys, KeyActsOnTheFocusOwner) {
  const KeyCase& key = GetParam();
  // A device with frames for every tick that may come meanwhile, so that
  // acquisition, once started, goes on.
  fake.AddDevice("COM3");
  PortName = "COM3";
  for (int i = 0; i < 200; ++i) fake.QueueRead("Bx: 1.00 By: 2.00 Bz: 3.00 B:  3.74 \r\n");
  ASSERT_TRUE(ShowMain());
  for (int i = 0; i < key.tabs; ++i) Press(VK_TAB);

  const HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyW(key.key, 0);
  PostMessageW(focus, WM_KEYDOWN, key.key, 1 | (scan << 16));
  PostMessageW(focus, WM_KEYUP, key.key, 1 | (scan << 16) | (3u << 30));
  bool quit = Pump();
  quit = Pump() || quit;

  const std::string effect = key.effect;
  EXPECT_EQ(!IsWindow(Main()), effect == "closed");
  EXPECT_EQ(quit, effect == "closed");  // the program's loop ends with its window
  if (effect == "closed") return;
  EXPECT_EQ(IsWindowVisible(Info()) != FALSE, effect == "info");
  EXPECT_EQ(Running, effect == "started" ? 1 : 0);
  EXPECT_EQ(TextOf(C("bRead")), effect == "started" ? kStop : kStart);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainWindowKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(MainWindowTest, IndicatorTakesNoInputYetLooksOrdinary) {
  ASSERT_TRUE(ShowMain());
  EXPECT_TRUE(IsWindowEnabled(C("gbIndicator")));
  for (const char* name : {"eBx", "eBy", "eBz", "eB"}) {
    SCOPED_TRACE(name);
    const HWND field = C(name);
    EXPECT_TRUE(IsWindowEnabled(field));  // the ordinary look, not greyed
    EXPECT_FALSE(StyleOf(field) & WS_TABSTOP);
    EXPECT_TRUE(StyleOf(field) & ES_READONLY);
    SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(FocusName(), "bbExit");
  }
  const HWND status = C("eReady");
  EXPECT_FALSE(IsWindowEnabled(status));
  EXPECT_FALSE(StyleOf(status) & WS_TABSTOP);
  for (const char* name : {"bbExit", "bInfo", "cbPort", "bRead"})
    EXPECT_TRUE(StyleOf(C(name)) & WS_TABSTOP) << name;
}

TEST_F(MainWindowTest, DefaultButtonIsStart) {
  const LRESULT id = SendMessageW(Main(), DM_GETDEFID, 0, 0);
  ASSERT_EQ(HIWORD(id), DC_HASDEFID);
  EXPECT_EQ(GetDlgItem(Main(), LOWORD(id)), C("bRead"));
}

TEST_F(MainWindowTest, StartBeforeAnyPickShowsError1ThenTickGivesUp) {
  ASSERT_TRUE(ShowMain());
  PressStartStop();
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(TextOf(C("bRead")), kStop);
  EXPECT_EQ(TextOf(C("eReady")), Utf8(status::kError1));
  const auto opens = fake.CallsOf(Op::CreateFileA);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].text, "\\\\.\\");

  // The next tick ends acquisition on the unopened device.
  ASSERT_TRUE(PumpUntil([] { return Running == 0; }));
  EXPECT_EQ(TextOf(C("eReady")), Utf8(status::kError4));
  EXPECT_EQ(TextOf(C("bRead")), kStart);
}

TEST_F(MainWindowTest, StartAndStopToggleRunningAndDevice) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  ASSERT_TRUE(ShowMain());

  PressStartStop();
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(fake.OpenHandles(), 1);
  EXPECT_EQ(TextOf(C("bRead")), kStop);
  EXPECT_EQ(TextOf(C("eReady")), kReady);

  PressStartStop();
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(TextOf(C("bRead")), kStart);
  EXPECT_EQ(TextOf(C("eReady")), kReady);  // the status stays on screen
}

TEST_F(MainWindowTest, PickWhileAcquiringSwitchesPort) {
  SetDevices({"COM3", "COM4"});
  ASSERT_TRUE(ShowMain());
  const HWND list = C("cbPort");
  const auto pick = [&](int index) {
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  };
  SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_DROPDOWN),
               reinterpret_cast<LPARAM>(list));
  pick(0);
  PressStartStop();
  EXPECT_EQ(Running, 1);

  pick(1);

  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(TextOf(C("bRead")), kStop);
  EXPECT_EQ(fake.OpenHandles(), 1);
  EXPECT_EQ(fake.CallsOf(Op::CreateFileA).back().text, "\\\\.\\COM4");
}

TEST_F(MainWindowTest, TimerPollsAndFieldsFollowTheFrame) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  fake.QueueRead("Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n");
  ASSERT_TRUE(ShowMain());
  Click(C("bRead"));

  ASSERT_TRUE(PumpUntil([&] { return TextOf(C("eB")) == "13.07"; }));
  EXPECT_EQ(TextOf(C("eBx")), "12.34");
  EXPECT_EQ(TextOf(C("eBy")), "-5.678");
  EXPECT_EQ(TextOf(C("eBz")), "+0.005");
  EXPECT_FALSE(fake.CallsOf(Op::PurgeComm).empty());
}

namespace {

BOOL CALLBACK CountInformation(HWND window, LPARAM count) {
  if (TextOf(window) == "Информация") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

TEST_F(MainWindowTest, InfoTwiceShowsOneWindowActivated) {
  ASSERT_TRUE(ShowMain());
  Click(C("bInfo"));
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Info(); }));
  EXPECT_TRUE(IsWindowVisible(Info()));
  fRanvel->ShowAndActivate();
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Main(); }));

  Click(C("bInfo"));
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == Info(); }));
  int windows = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountInformation, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(IsWindowEnabled(Main()));  // not modal
  // Over the main window, and with no task-bar button of its own.
  EXPECT_EQ(GetWindow(Info(), GW_OWNER), Main());
}

TEST_F(MainWindowTest, ClosingInformLeavesAcquisitionAlone) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  ASSERT_TRUE(ShowMain());
  // Without pumping no tick comes: only the windows act here.
  PressStartStop();
  SendMessageW(C("bInfo"), BM_CLICK, 0, 0);
  ASSERT_TRUE(IsWindowVisible(Info()));

  SendMessageW(C("BitBtn1"), BM_CLICK, 0, 0);

  EXPECT_FALSE(IsWindowVisible(Info()));
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(fake.OpenHandles(), 1);
}
