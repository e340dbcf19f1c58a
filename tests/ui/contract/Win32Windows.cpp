// The window contract on the Windows front end: the real windows of the
// program, driven by messages through the program's own message loop and
// dialog manager, and read back by their texts, styles and rectangles,
// through oleacc, and from what each control prints of itself.
#include "tests/platform/win32/WineHost.h"
#include "tests/ui/contract/WindowContract.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/MessageLoop.h"
#include "ui/win32/WideText.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using namespace ranvel;
using ranvel::testing::Box;
using ranvel::testing::GreyImage;
using ranvel::testing::Key;

// IID_IAccessible, defined here: the two import libraries that define it
// would both be linked.
const IID kIAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string Utf8(std::wstring_view wide) { return ranvel::testing::Utf8FromWide(wide); }

// A bitmap of 32-bit pixels that GDI draws into, read back in grey.
class MemoryBitmap {
 public:
  // With 32 bits a pixel the rows need no padding, so Grey can walk the memory as one run of width
  // * height pixels.
  MemoryBitmap(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    // bits_ is set to memory that belongs to the bitmap and must not be used after the bitmap is
    // deleted.
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    // The bitmap the context came with is kept, because it has to be selected back before ours can
    // be deleted.
    old_ = SelectObject(dc_, bitmap_);
  }
  // The order matters: a bitmap still selected into a context cannot be deleted, so the old one
  // goes back first.
  ~MemoryBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Two copies would free the same handles twice.
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  HDC dc() const { return dc_; }

  GreyImage Grey() const {
    // GDI may hold drawing calls back in a batch; until they are flushed the memory can lack the
    // last of them.
    GdiFlush();
    GreyImage image{width_, height_, {}};
    const auto* pixel = static_cast<const std::uint8_t*>(bits_);
    // The weights 29, 150 and 77 add up to 256, so white stays 255 and black 0; pure red gives 255
    // * 77 / 256 = 76.
    for (int i = 0; i < width_ * height_; ++i, pixel += 4)  // blue, green, red, unused
      image.pixels.push_back(
          static_cast<std::uint8_t>((pixel[0] * 29 + pixel[1] * 150 + pixel[2] * 77) / 256));
    return image;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

// The error box while it is open, watched from its own message loop.
ranvel::testing::SeenErrorBox* gSeen = nullptr;
// Null until WatchBox has found the box. A timer procedure gets no pointer from its caller, so
// what it works on is kept in globals, set anew by OpenListWithFailingDiscovery.
HWND gBox = nullptr;
// Set once OK has been posted, so that a further tick does not look at a box that is going away.
bool gClosed = false;

// Called for each top-level window of the thread; `found` is the address of the handle to fill.
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  // #32770 is the window class of Windows' own dialogs, message boxes among them. The program's
  // two forms are ruled out by their handles, and hidden windows by the last test.
  if (std::wstring(kind) == L"#32770" && window != fRanvel->Handle() &&
      window != fInform->Handle() && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    // Ends the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}

// Called for each child of the box and adds what it sees to gSeen. An icon and a message are both
// of class Static and differ only in their type.
BOOL CALLBACK LookInside(HWND child, LPARAM) {
  wchar_t kind[16] = {};
  GetClassNameW(child, kind, 16);
  const std::wstring type = kind;
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if (type == L"Button") ++gSeen->buttons;
  // The type of a static control is a number in the low bits, not a set of flags, so it is masked
  // out and compared whole.
  if (type == L"Static" && (style & SS_TYPEMASK) == SS_ICON) gSeen->errorIcon = true;
  if (type == L"Static" && (style & SS_TYPEMASK) != SS_ICON &&
      !ranvel::testing::TextOf(child).empty())
    gSeen->text = ranvel::testing::TextOf(child);
  return TRUE;
}

// Works in steps, one tick at a time. Until the box is there it only searches; the tick that finds
// it records the box and clears eB; later ticks wait until eB holds a value again, then note it
// and close the box. The ticks arrive because the box's own loop dispatches timer messages.
void CALLBACK WatchBox(HWND, UINT, UINT_PTR, DWORD) {
  // OK is already on its way, nothing is left to do.
  if (gClosed) return;
  if (gBox == nullptr) {
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&gBox));
    // Not open yet: the next tick searches again.
    if (gBox == nullptr) return;
    gSeen->seen = true;
    gSeen->caption = ranvel::testing::TextOf(gBox);
    EnumChildWindows(gBox, LookInside, 0);
    // Disabled windows take no input from the mouse or the keyboard.
    gSeen->windowsTookInput =
        IsWindowEnabled(fRanvel->Handle()) != FALSE || IsWindowEnabled(fInform->Handle()) != FALSE;
    // Cleared here: only a tick behind the box fills it again.
    SetWindowTextW(fRanvel->Control("eB"), L"");
    return;
  }
  const std::string value = ranvel::testing::TextOf(fRanvel->Control("eB"));
  // No value has come in behind the box so far, so it stays open for another tick.
  if (value.empty()) return;
  gSeen->valueBehind = value;
  gClosed = true;
  // The command that a press of OK sends. It is posted, so the box handles it in its own loop
  // after this callback has returned.
  PostMessageW(gBox, WM_COMMAND, IDOK, 0);
}

// Acts only on a box that WatchBox has found. Closed like this, the box leaves valueBehind empty.
void CALLBACK CloseAnyBox(HWND, UINT, UINT_PTR, DWORD) {
  if (gBox != nullptr) PostMessageW(gBox, WM_CLOSE, 0, 0);
}

// A loop that does not end by itself ends the test instead of hanging it.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(-1); }

// Counts by title, whether the window is visible or not, and returns TRUE so that the enumeration
// goes through all windows.
BOOL CALLBACK CountInformation(HWND window, LPARAM count) {
  if (ranvel::testing::TextOf(window) == "Информация") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

// The forms are reached through the global pointers fRanvel and fInform, which main_ and inform_
// are built on. Controls are looked up by name through Control, then asked or driven with window
// messages; methods that post messages or start something pump the queue before they return, so
// the test sees the result.
class Win32Windows final : public ranvel::testing::WindowDriver {
 public:
  // This body runs before the members are destroyed, so what is still in the queue reaches windows
  // that exist.
  ~Win32Windows() override {
    // A window closed by the test leaves the loop's end in the queue.
    ranvel::testing::Pump();
  }

  platform::FakeSerial& fake() override { return fake_; }
  // The main window's DPI is used for sizes in both windows.
  int Scaled(int pixels) const override { return ui::win32::Scaled(pixels, fRanvel->Dpi()); }

  bool Show(std::string_view form) override {
    Form(form).ShowAndActivate();
    const HWND window = Form(form).Handle();
    // GetActiveWindow looks only at this thread's own windows, so the form need not be in the
    // foreground of the whole desktop.
    return ranvel::testing::PumpUntil([window] { return GetActiveWindow() == window; });
  }
  bool Visible(std::string_view form) const override {
    const HWND window = Form(form).Handle();
    // A form whose window has not been created counts as hidden.
    return window != nullptr && IsWindowVisible(window);
  }
  bool Active(std::string_view form) const override {
    return GetActiveWindow() == Form(form).Handle();
  }
  void MoveTo(std::string_view form, int left, int top) override {
    // SWP_NOSIZE makes the two zeros for width and height count for nothing.
    SetWindowPos(Form(form).Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  void CloseBox(std::string_view form) override {
    // What the close box in the title bar sends; the default handling turns it into WM_CLOSE, so
    // the form's own closing runs.
    SendMessageW(Form(form).Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ranvel::testing::Pump();
  }
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within) override {
    return ranvel::testing::PumpUntil(done, within);
  }

  // Buttons go through the shared Click. Other controls get the two mouse messages directly, at a
  // point just inside their top left corner.
  void Press(std::string_view control) override {
    const HWND window = Control(control);
    if (ranvel::testing::ClassOf(window) == "Button") {
      ranvel::testing::Click(window);
      return;
    }
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ranvel::testing::Pump();
  }
  void Send(Key key) override {
    switch (key) {
      case Key::kTab: return ranvel::testing::Press(VK_TAB);
      case Key::kBackTab: return ranvel::testing::Press(VK_TAB, true);
      case Key::kEnter: return ranvel::testing::Press(VK_RETURN);
      case Key::kKeypadEnter: {
        // The keypad's Enter is Enter with the extended-key bit.
        const UINT scan = MapVirtualKeyW(VK_RETURN, 0);
        // The last argument packs the repeat count in the low bits, the scan code from bit 16 and
        // the extended-key flag in bit 24. With Enter's scan code 0x1C that makes 0x011C0001.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1 | (scan << 16) | (1u << 24));
        ranvel::testing::Pump();
        // Bits 30 and 31 say that the key was down and is now released, giving 0xC11C0001. The
        // focus is asked for again, because the key press may have moved it.
        PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 1 | (scan << 16) | (1u << 24) | (3u << 30));
        ranvel::testing::Pump();
        return;
      }
      case Key::kSpace: return ranvel::testing::Press(VK_SPACE);
      case Key::kEscape: return ranvel::testing::Press(VK_ESCAPE);
      case Key::kUp: return ranvel::testing::Press(VK_UP);
      case Key::kDown: return ranvel::testing::Press(VK_DOWN);
      case Key::kHome: return ranvel::testing::Press(VK_HOME);
      case Key::kEnd: return ranvel::testing::Press(VK_END);
      case Key::kF4: return ranvel::testing::Press(VK_F4);
    }
  }
  // The cast suits ASCII letters, whose codes are the same in UTF-16.
  void Type(char letter) override { ranvel::testing::Type(static_cast<wchar_t>(letter)); }
  // Tells the form that the list is dropping down, without opening it.
  void DropDown() override { Notify(CBN_DROPDOWN); }
  // CB_SETCURSEL changes the choice without notifying the parent, so the notice a user's choice
  // would cause is sent by hand.
  void Pick(int index) override {
    SendMessageW(List(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(CBN_SELCHANGE);
  }
  // The open list is a window of its own, apart from the combo box, and GetComboBoxInfo gives its
  // handle. If that fails or the index does not exist, nothing is clicked.
  void ClickEntry(int index) override {
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (!GetComboBoxInfo(List(), &parts)) return;
    RECT entry{};
    if (SendMessageW(parts.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&entry)) == LB_ERR)
      return;
    // The middle of the entry in the list's own coordinates: an entry from (0, 16) to (100, 32) is
    // clicked at (50, 24).
    const LPARAM at = MAKELPARAM((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    PostMessageW(parts.hwndList, WM_MOUSEMOVE, 0, at);
    PostMessageW(parts.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(parts.hwndList, WM_LBUTTONUP, 0, at);
    ranvel::testing::Pump();
  }
  bool ListOpen() const override { return SendMessageW(List(), CB_GETDROPPEDSTATE, 0, 0) != 0; }
  std::vector<std::string> Entries() const override {
    std::vector<std::string> entries;
    const auto count = SendMessageW(List(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // CB_GETLBTEXTLEN leaves out the closing null that CB_GETLBTEXT writes, hence one character
      // more; c_str() below drops it again.
      std::wstring text(static_cast<std::size_t>(
                            SendMessageW(List(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) +
                            1,
                        L'\0');
      SendMessageW(List(), CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text.data()));
      entries.push_back(Utf8(text.c_str()));
    }
    return entries;
  }
  // CB_ERR, which is -1, comes back when nothing is chosen, the same value Qt gives.
  int ShownEntry() const override {
    return static_cast<int>(SendMessageW(List(), CB_GETCURSEL, 0, 0));
  }
  ranvel::testing::ListRows OpenListRows() const override {
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (!GetComboBoxInfo(List(), &parts)) return {};
    const int row = static_cast<int>(SendMessageW(parts.hwndList, LB_GETITEMHEIGHT, 0, 0));
    RECT rows{};
    GetClientRect(parts.hwndList, &rows);
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_ALL;
    // The range counts both its ends: entries 0 to 39 are 40, which scroll when a page holds 30
    // and do not when it holds 40.
    const bool scrolls = GetScrollInfo(parts.hwndList, SB_VERT, &scroll) &&
                         scroll.nMax - scroll.nMin + 1 > static_cast<int>(scroll.nPage);
    // A client rectangle starts at 0, so its bottom is the height of the list; the test of `row`
    // guards the division.
    return {row, row > 0 ? rows.bottom / row : 0, scrolls};
  }
  void SetTypeAheadClock(std::function<std::chrono::steady_clock::time_point()> clock) override {
    fRanvel->portList().typeAhead().SetClock(std::move(clock));
  }

  std::string Text(std::string_view control) const override {
    std::string text = ranvel::testing::TextOf(Control(control));
    // A group box's caption stands with a space after it (ui/win32/Form.cpp).
    if (ranvel::testing::ClassOf(Control(control)) == "Button" &&
        (GetWindowLongW(Control(control), GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
        text.ends_with(' '))
      text.pop_back();
    return text;
  }
  void SetText(std::string_view control, std::string_view utf8) override {
    SetWindowTextW(Control(control), ui::win32::WideFromUtf8(utf8).c_str());
  }
  // For a form this is the inside of its window, starting at 0, 0; for a control, its place in the
  // client area of its parent.
  Box Rect(std::string_view control) const override {
    const HWND window = Control(control);
    if (control == "fRanvel" || control == "fInform") {
      RECT client{};
      GetClientRect(window, &client);
      return {0, 0, client.right, client.bottom};
    }
    const RECT rect = ranvel::testing::RectInClient(window, GetParent(window));
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }
  bool Enabled(std::string_view control) const override {
    return IsWindowEnabled(Control(control)) != FALSE;
  }
  bool TabStop(std::string_view control) const override {
    return (Style(control) & WS_TABSTOP) != 0;
  }
  // The class is checked first because the low style bits mean something else for each class: the
  // bit of ES_READONLY on a button belongs to its text alignment.
  bool ReadOnly(std::string_view control) const override {
    return ranvel::testing::ClassOf(Control(control)) == "Edit" &&
           (Style(control) & ES_READONLY) != 0;
  }
  bool DefaultButton(std::string_view control) const override {
    const HWND window = Control(control);
    // The dialog answers with two halves: DC_HASDEFID in the high word if there is a default
    // button, and its id in the low word. The id is turned back into a window to compare; with no
    // default the high word differs and the answer is false.
    const LRESULT id = SendMessageW(GetParent(window), DM_GETDEFID, 0, 0);
    return HIWORD(id) == DC_HASDEFID && GetDlgItem(GetParent(window), LOWORD(id)) == window;
  }
  bool HasCloseGlyph(std::string_view control) const override {
    return SendMessageW(Control(control), BM_GETIMAGE, IMAGE_ICON, 0) != 0;
  }
  // On a top-level window the bit of WS_MAXIMIZEBOX means the maximize box; on a control the same
  // bit is WS_TABSTOP, which TabStop reads. So this is for forms only. A thick frame is the one
  // that can be dragged to another size.
  ranvel::testing::FormStyle StyleOf(std::string_view form) const override {
    const LONG_PTR style = Style(form);
    return {(style & WS_SYSMENU) != 0, (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0,
            (style & WS_THICKFRAME) != 0};
  }
  bool HasWindowIcon(std::string_view form) const override {
    return ranvel::testing::ShownIcon(Form(form).Handle(), ICON_SMALL) != nullptr;
  }
  bool Modal(std::string_view form) const override {
    // A modal window disables the others of the program.
    const HWND other = form == "fInform" ? fRanvel->Handle() : fInform->Handle();
    return IsWindowEnabled(other) == FALSE;
  }
  // In screen coordinates, with title bar and borders, where Rect leaves them out.
  Box Frame(std::string_view form) const override {
    RECT frame{};
    GetWindowRect(Form(form).Handle(), &frame);
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
  }
  // The whole primary monitor, the taskbar's strip included; its top left corner is the origin of
  // the screen coordinates.
  Box Screen() const override {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  int InformationWindows() const override {
    int windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountInformation, reinterpret_cast<LPARAM>(&windows));
    return windows;
  }
  std::string FocusName() const override {
    const HWND focus = GetFocus();
    std::string_view name = fRanvel->NameOf(focus);
    // The main form does not know the control, so the other one is asked; the result stays empty
    // if neither does.
    if (name.empty()) name = fInform->NameOf(focus);
    return std::string(name);
  }

  // Three answers are kept apart: nullopt when the name cannot be read here, an empty string when
  // the control has none, else the name without its trailing spaces.
  std::optional<std::string> AccessibleName(std::string_view control) const override {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(Control(control), static_cast<DWORD>(OBJID_CLIENT),
                                          kIAccessible, reinterpret_cast<void**>(&object))))
      return {};
    VARIANT self;
    VariantInit(&self);
    // An accessible object can stand for parts of itself too; CHILDID_SELF asks for the name of
    // the control as a whole.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string read;
    BSTR name = nullptr;
    // An object without a name answers S_FALSE, which is no failure code, so S_OK is compared
    // exactly.
    if (object->get_accName(self, &name) == S_OK && name != nullptr) {
      read = Utf8(name);
      // The caller owns the returned string and has to free it.
      SysFreeString(name);
    }
    object->Release();
    // Wine's oleacc names neither a list by the group box before it nor a
    // field by the name the form gives it (IAccPropServices), as Windows'
    // does: it reads nothing there.
    if (read.empty() && ranvel::testing::RunningUnderWine()) return std::nullopt;
    // Read out, a name's trailing space is nothing (a group box's caption
    // has one).
    while (read.ends_with(' ')) read.pop_back();
    return read;
  }
  std::vector<std::string> ReadingOrder(std::string_view form) const override {
    // The dialog's z-order, which is its Tab order and the order in which
    // a label names the field after it.
    std::vector<std::string> names;
    const ui::win32::Form& of = Form(form);
    // GW_CHILD gives the child at the top of the z-order and GW_HWNDNEXT the one below it, so the
    // names come out from top to bottom.
    for (HWND child = GetWindow(of.Handle(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
      names.emplace_back(of.NameOf(child));
    return names;
  }

  GreyImage Painted(std::string_view control) const override {
    const HWND window = Control(control);
    RECT client{};
    GetClientRect(window, &client);
    // Only the client area is compared, so the bitmap has just its size.
    MemoryBitmap bitmap(client.right, client.bottom);
    // What a control leaves unpainted shows the form behind it (a group
    // box's inside), in the form's colour.
    FillRect(bitmap.dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
    // The control draws itself into the bitmap, so windows lying over it do not show.
    PrintWindow(window, bitmap.dc(), 1 /* PW_CLIENTONLY */);
    return bitmap.Grey();
  }
  // Makes the reference for TextDiffers from the control's own text and font, on a bitmap large
  // enough that nothing is cut off.
  GreyImage DrawnWhole(std::string_view control) const override {
    const HWND window = Control(control);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // Shrinks the buffer to the characters really copied, so the closing null is neither measured
    // nor drawn.
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    // The control's font, in its Cyrillic version.
    LOGFONTW described{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof described,
               &described);
    // Only the character set changes. Height, weight and face stay the control's, so a control
    // that paints in a font of another script differs from this reference.
    described.lfCharSet = RUSSIAN_CHARSET;
    const HFONT cyrillic = CreateFontIndirectW(&described);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ measuring = SelectObject(screen, cyrillic);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    // The borrowed screen context gets its own font back before it is released, which also leaves
    // our font free to be used in the bitmap.
    SelectObject(screen, measuring);
    ReleaseDC(nullptr, screen);

    const int margin = 2 * metrics.tmHeight;
    // With a font height of 13 and a text 80 wide the margin is 26 and the bitmap 132 by 39; the
    // text starts at (26, 13).
    MemoryBitmap bitmap(size.cx + 2 * margin, 3 * metrics.tmHeight);
    RECT all = {0, 0, size.cx + 2 * margin, 3 * metrics.tmHeight};
    FillRect(bitmap.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HGDIOBJ old = SelectObject(bitmap.dc(), cyrillic);
    SetTextColor(bitmap.dc(), RGB(0, 0, 0));
    SetBkMode(bitmap.dc(), TRANSPARENT);
    // By default TextOutW takes the top left corner of the text, not the baseline, so no ascent is
    // added.
    TextOutW(bitmap.dc(), margin, metrics.tmHeight, text.c_str(), static_cast<int>(text.size()));
    // A font must not be deleted while it is selected into a context.
    SelectObject(bitmap.dc(), old);
    DeleteObject(cyrillic);
    GreyImage drawn = bitmap.Grey();
    // Taken from the quality the control's font asks for; any other quality is compared as sharp
    // glyphs, column by column.
    drawn.smoothed =
        described.lfQuality == ANTIALIASED_QUALITY || described.lfQuality == CLEARTYPE_QUALITY;
    return drawn;
  }

  // The click or the close command is posted before the loop starts and waits in the queue, so it
  // is handled by the program's own loop, which it should end. The result is that loop's exit
  // code, or -1 if GiveUp had to end it after 60 seconds.
  int EndBy(std::string_view how) override {
    if (how == "Off") PostMessageW(fRanvel->Control("bbExit"), BM_CLICK, 0, 0);
    if (how == "close box") PostMessageW(fRanvel->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // A timer without a window gets a new id from the system, and KillTimer needs that id.
    const UINT_PTR deadline = SetTimer(nullptr, 0, 60000, GiveUp);
    const int code = ui::win32::RunMessageLoop();
    // Left running, the timer would later post a quit message into another test's loop.
    KillTimer(nullptr, deadline);
    return code;
  }

  // F4 goes in as a key press, and Press does not return before the box is closed. Meanwhile
  // WatchBox looks at the box every 20 ms, fills in `seen` and presses OK.
  ranvel::testing::SeenErrorBox OpenListWithFailingDiscovery() override {
    ranvel::testing::SeenErrorBox seen;
    gSeen = &seen;
    // Left from an earlier call, these two would make WatchBox take the box as found or done with.
    gBox = nullptr;
    gClosed = false;
    const UINT_PTR watcher = SetTimer(nullptr, 0, 20, WatchBox);
    const UINT_PTR deadline = SetTimer(nullptr, 0, 60000, CloseAnyBox);  // never hang
    fRanvel->FocusControl(List());
    // Lets the change of focus take effect before the key is sent.
    ranvel::testing::Pump();
    ranvel::testing::Press(VK_F4);  // the operator opens the list: the box is open till OK
    // The timers stop before gSeen is cleared, as WatchBox writes through it.
    KillTimer(nullptr, watcher);
    KillTimer(nullptr, deadline);
    SendMessageW(List(), CB_SHOWDROPDOWN, FALSE, 0);
    ranvel::testing::Pump();
    // `seen` is local to this call, so the pointer must not outlive it.
    gSeen = nullptr;
    return seen;
  }

 private:
  const ui::win32::Form& Form(std::string_view name) const {
    if (name == "fInform") return *fInform;
    return *fRanvel;
  }
  ui::win32::Form& Form(std::string_view name) {
    if (name == "fInform") return *fInform;
    return *fRanvel;
  }
  // Looks in the main form first, then in the information form. An unknown name fails the test
  // without stopping it and gives a null handle.
  HWND Control(std::string_view name) const {
    if (name == "fRanvel" || name == "fInform") return Form(name).Handle();
    if (HWND control = fRanvel->Control(name)) return control;
    if (HWND control = fInform->Control(name)) return control;
    ADD_FAILURE() << "no control " << name;
    return nullptr;
  }
  LONG_PTR Style(std::string_view control) const {
    return GetWindowLongPtrW(Control(control), GWL_STYLE);
  }
  HWND List() const { return fRanvel->Control("cbPort"); }
  // Builds the message a combo box sends its parent: the control's id in the low word, the notice
  // in the high word, and its handle as the last argument.
  void Notify(UINT code) {
    SendMessageW(fRanvel->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(List()), code),
                 reinterpret_cast<LPARAM>(List()));
  }

  // The order of these members matters. They are built from the top down, so the fake serial
  // backend is in use before the forms are made, and destroyed from the bottom up, so the forms go
  // while the fake is still there.
  ranvel::testing::StartState start_;
  ranvel::testing::DesktopHold desktop_;
  platform::FakeSerial fake_;
  // Refers to fake_, which therefore has to be declared before it.
  platform::UseSerialBackend useFake_{fake_};
  ui::FormObject<TfRanvel> main_{fRanvel};
  ui::FormObject<TfInform> inform_{fInform};
};

namespace ranvel::testing {
// The same four suites as in QtWindows.cpp, here run against the Windows front end.
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, WindowContract, Win32Windows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, PortListContract, Win32Windows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, ReadingContract, Win32Windows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, PaintedTextContract, Win32Windows);
}  // namespace ranvel::testing
