/*
 * Drives the program's windows from the test's own thread. Key presses and letters are posted to
 * the focused control, then pumped through HandleMessage, so a helper returns once the queue has
 * run or its time is up. Pump is the base: the key, letter and click helpers end with it,
 * PumpUntil repeats it until a condition holds, and the fixture's destructor uses it to empty the
 * queue for the next test.
 */
#include "tests/ui/win32/WindowsFixture.h"

#include "tests/support/LogicFixture.h"
#include "text/Cp1251.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/MessageLoop.h"

#include <commctrl.h>
#include <objbase.h>

namespace ranvel::testing {

namespace {

// As the program's entry prepares them, before any window is made.
const bool kPrepared = [] {
  ui::win32::BecomeDpiAware();
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}();

}  // namespace

DesktopHold::DesktopHold() {
  // Registered once per process, since a second registration under the same name would fail. The
  // atom then stands in for the class name when the window is made.
  static const ATOM kind = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RanvelTestDesktopHold";
    return RegisterClassW(&windowClass);
  }();
  // Generous for a loaded machine: Wine starts a new desktop process in
  // well under a second.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Creation comes before the clock check, so there is at least one try; a refused one is repeated
  // every 100 ms.
  while ((window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                    reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kind)), L"",
                                    WS_POPUP | WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr)) == nullptr &&
         std::chrono::steady_clock::now() < until)
    Sleep(100);
  if (window_ == nullptr)
    ADD_FAILURE() << "no window could be made on the desktop (error " << GetLastError() << ")";
}

DesktopHold::~DesktopHold() {
  if (window_ != nullptr) DestroyWindow(window_);
}

StartState::StartState() { ResetLogicState(); }

StartState::~StartState() { ResetLogicState(); }

WindowsTest::WindowsTest() {}

// The body runs before the members are destroyed, so the forms still exist while their last
// messages are handled. A WM_QUIT left behind would end a later test's message loop at once.
WindowsTest::~WindowsTest() {
  // A window closed by the test leaves the loop's end in the queue.
  Pump();
}

bool WindowsTest::ShowMain() {
  fRanvel->ShowAndActivate();
  return PumpUntil([this] { return GetActiveWindow() == Main(); });
}

HWND WindowsTest::C(std::string_view name) const {
  // The main window is asked first, so it wins if both windows know the name.
  if (HWND control = fRanvel->Control(name)) return control;
  return fInform->Control(name);
}

std::string WindowsTest::FocusName() const {
  const HWND focus = GetFocus();
  std::string_view name = fRanvel->NameOf(focus);
  if (name.empty()) name = fInform->NameOf(focus);
  return std::string(name);
}

bool Pump() {
  // A tick that takes longer than the timer's interval (a read waiting on
  // the line) leaves the next one waiting already: the queue is never
  // empty then, so the pump stops after a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  bool quit = false;
  MSG message{};
  // The clock is read between messages only, so one slow handler can carry the pump past 200 ms.
  while (std::chrono::steady_clock::now() < until &&
         PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = true;
      continue;
    }
    ui::win32::HandleMessage(message);
  }
  return quit;
}

// The condition is tested after a pump and before the deadline, so it is tried at least once even
// with no time allowed. The quit that Pump reports is dropped here.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    Pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Sleeps until new input arrives, but at most 20 ms, so conditions that depend on time alone
    // are also tested again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

namespace {

// Posted keys do not change the thread's key table, which GetKeyState reads, so Shift is written
// there; 0x80 is the bit for a key held down.
void SetShift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  keys[VK_LSHIFT] = keys[VK_SHIFT];
  SetKeyboardState(keys);
}

}  // namespace

// Shift stays down until both messages are pumped, because handlers look it up while they run. The
// scan code sits from bit 16 above a repeat count of 1: Enter, scan code 0x1C, goes down as
// 0x001C0001 and up as 0xC01C0001.
void Press(UINT key, bool shift) {
  if (shift) SetShift(true);
  const HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyW(key, 0 /* MAPVK_VK_TO_VSC */);
  PostMessageW(focus, WM_KEYDOWN, key, 1 | (scan << 16));
  Pump();
  // The focus is looked up again, since the key going down may have moved it, as Tab does.
  PostMessageW(GetFocus(), WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
  Pump();
  if (shift) SetShift(false);
}

void Type(wchar_t letter) {
  PostMessageW(GetFocus(), WM_CHAR, letter, 1);
  Pump();
}

void Click(HWND button) {
  SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
}

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  // The reported length may exceed the real one, so the string is cut to what was copied, without
  // the terminator.
  wide.resize(static_cast<std::size_t>(GetWindowTextW(window, wide.data(), length + 1)));
  return Utf8FromWide(wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
  // WideCharToMultiByte treats a length of zero as an error, so empty text never reaches it.
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::string ascii;
  for (const wchar_t* c = name; *c != 0; ++c) ascii += static_cast<char>(*c);
  return ascii;
}

std::string Utf8(std::string_view cp1251) { return text::Cp1251ToUtf8(cp1251); }

HICON ShownIcon(HWND window, WPARAM size) {
  if (const auto own = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, size, 0)))
    return own;
  return reinterpret_cast<HICON>(
      GetClassLongPtrW(window, size == ICON_BIG ? GCLP_HICON : GCLP_HICONSM));
}

RECT RectInClient(HWND window, HWND form) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace ranvel::testing
