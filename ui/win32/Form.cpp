#include "ui/win32/Form.h"

#include "ui/AccessibleText.h"
#include "ui/TextFit.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Resources.h"
#include "ui/win32/WideText.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace ranvel::ui::win32 {

namespace {

// Every form of the program, for the message loop.
std::vector<Form*>& LiveForms() {
  static std::vector<Form*> forms;
  return forms;
}

// The first control's ID; below it lie IDOK and IDCANCEL, which the dialog
// manager sends for Enter with no button and for Escape.
constexpr int kFirstControlId = 100;

// The text stands in a field with a little room at the ends.
constexpr DWORD kEditStyle = ES_LEFT | ES_AUTOHSCROLL;

// A value field takes no input: no mouse, no focus, no menu. A field that
// a client of accessibility asks for (WM_GETOBJECT) gets its name and
// description first, from its form when `form` names one (AskedForProc).
LRESULT CALLBACK NoInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR form) {
  switch (message) {
    case WM_GETOBJECT:
      if (form != 0) reinterpret_cast<Form*>(form)->AnswerAccessibility();
      return DefSubclassProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SETFOCUS:
      // Hand the focus back to where it came from.
      if (wParam != 0 && IsWindow(reinterpret_cast<HWND>(wParam)))
        SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    default:
      return DefSubclassProc(window, message, wParam, lParam);
  }
}

// A field that a client of accessibility asks for (WM_GETOBJECT) gets its
// name and description first; see Form::Annotate.
LRESULT CALLBACK AskedForProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR form) {
  if (message == WM_GETOBJECT) reinterpret_cast<Form*>(form)->AnswerAccessibility();
  return DefSubclassProc(window, message, wParam, lParam);
}

constexpr UINT_PTR kNoInputId = 1;
constexpr UINT_PTR kAskedForId = 2;

// COM on the program's thread, with ole32 loaded for the first client of
// accessibility: a run that no screen reader asks about never loads it.
struct Com {
  HMODULE ole32 = nullptr;
  HRESULT(WINAPI* create)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  bool started = false;
};

Com& TheCom() {
  static Com com;
  return com;
}

template <class Function>
void Find(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool StartCom() {
  Com& com = TheCom();
  if (com.started) return true;
  if (com.ole32 == nullptr) com.ole32 = LoadLibraryW(L"ole32.dll");
  if (com.ole32 == nullptr) return false;
  HRESULT(WINAPI * initialize)(LPVOID, DWORD) = nullptr;
  Find(com.ole32, "CoInitializeEx", initialize);
  Find(com.ole32, "CoCreateInstance", com.create);
  Find(com.ole32, "CoUninitialize", com.uninitialize);
  if (initialize == nullptr || com.create == nullptr || com.uninitialize == nullptr) return false;
  com.started = SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
  return com.started;
}

// The pictures, each loaded once at each size and shared by both forms
// until the program ends.
HICON SharedIcon(int id, int size) {
  struct Loaded {
    int id;
    int size;
    HICON icon;
  };
  struct Icons {
    std::vector<Loaded> loaded;
    ~Icons() {
      for (const Loaded& each : loaded)
        if (each.icon != nullptr) DestroyIcon(each.icon);
    }
  };
  static Icons icons;
  for (const Loaded& each : icons.loaded)
    if (each.id == id && each.size == size) return each.icon;
  const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                  IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  icons.loaded.push_back({id, size, icon});
  return icon;
}

// The forms' window class: the dialog manager's window (DefDlgProcW, its
// window bytes) with the pictures that Windows shows for a window of the
// class, at the system's DPI: the application's icon on the task-bar button
// and in Alt+Tab, the window icon in the caption bar. A window made with
// them needs no WM_SETICON, each of which has the system convert both of a
// window's pictures anew. Registered once; the DPI its pictures are for.
constexpr wchar_t kFormClass[] = L"RanvelForm";

UINT RegisterFormClass() {
  static const UINT dpi = [] {
    const UINT system = DpiOf(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = DefDlgProcW;
    form.cbWndExtra = DLGWINDOWEXTRA;
    form.hInstance = GetModuleHandleW(nullptr);
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hIcon = SharedIcon(IDI_RANVEL, SystemMetricForDpi(SM_CXICON, system));
    form.hIconSm = SharedIcon(IDI_WINDOW, SystemMetricForDpi(SM_CXSMICON, system));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
    return system;
  }();
  return dpi;
}

bool IsEmpty(const AccessibleText& text) { return text.name.empty() && text.description.empty(); }

std::wstring Wide(const ControlText& text) {
  std::wstring wide = WideFromCp1251(text.cp1251);
  if (text.utf8 != nullptr) wide += WideFromUtf8(text.utf8);
  return wide;
}

std::wstring Caption(const ControlDescription& control) { return Wide(CaptionOf(control)); }

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kButton:
    case ControlKind::kCloseButton:
      return WC_BUTTONW;
    case ControlKind::kLabel:
      return WC_STATICW;
    case ControlKind::kEdit:
      return WC_EDITW;
    case ControlKind::kComboBox:
      return WC_COMBOBOXW;
  }
  return WC_STATICW;
}

DWORD StyleOf(const ControlDescription& control) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (control.tabStop) style |= WS_TABSTOP;
  if (!control.enabled) style |= WS_DISABLED;
  switch (control.kind) {
    case ControlKind::kGroupBox:
      return style | BS_GROUPBOX;
    case ControlKind::kButton:
    case ControlKind::kCloseButton:
      return style | (control.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    case ControlKind::kLabel:
      return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::kEdit:
      return style | kEditStyle | (control.readOnly ? ES_READONLY : 0);
    case ControlKind::kComboBox:
      return style | CBS_DROPDOWNLIST | WS_VSCROLL;
  }
  return style;
}

// The forms' window settings: a caption bar with the system menu, a single
// border that does not size, and the minimise box where the form has one.
DWORD FormStyle(const FormDescription& form) {
  return WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS |
         (form.minimizeBox ? WS_MINIMIZEBOX : 0);
}

int CALLBACK FindFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The texts are Russian: the forms' font asks for the Cyrillic version of
// its face whatever the system's code page, whose own version may have no
// Cyrillic letters (a Western system's "MS Sans Serif" draws them as bars).
constexpr BYTE kFormCharSet = RUSSIAN_CHARSET;

// Whether the system has `face` with Cyrillic letters.
bool HasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = kFormCharSet;
  std::wstring_view(face).copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FindFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The extent of `text` in the font selected into `dc`, on one line.
SIZE TextExtent(HDC dc, std::wstring_view text) {
  RECT needed{};
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return {needed.right, needed.bottom};
}

// Whether the bitmap face, drawn for 8 pt at 96 DPI, serves at `dpi` and
// `points`: it has no other sizes than its own, and would be scaled.
bool BitmapFaceServes(UINT dpi, double points) {
  return dpi == kDesignDpi && points == kFormPointSize;
}

HFONT CreateFormFont(UINT dpi, double points) {
  LOGFONTW font{};
  font.lfHeight = -static_cast<LONG>(std::lround(points * static_cast<int>(dpi) / 72.0));
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = kFormCharSet;
  font.lfQuality = DEFAULT_QUALITY;
  if (!BitmapFaceServes(dpi, points)) {
    // A TrueType face, of that name where there is one, else a sans serif.
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  }
  FormFontFace(dpi, points).copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

// A screen DC, the device the controls draw on, in the forms' font at the
// size last asked for: texts are measured in it before any control has
// the font.
class MeasuringDc {
 public:
  MeasuringDc() : dc_(GetDC(nullptr)), old_(GetCurrentObject(dc_, OBJ_FONT)) {}
  ~MeasuringDc() {
    SelectObject(dc_, old_);
    if (font_ != nullptr) DeleteObject(font_);
    ReleaseDC(nullptr, dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;

  // Every text is asked about at one size before the next: one font at a time.
  HFONT Use(UINT dpi, double points) {
    if (font_ != nullptr && points == points_) return font_;
    const HFONT font = CreateFormFont(dpi, points);
    SelectObject(dc_, font);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
    points_ = points;
    return font_;
  }
  SIZE Extent(std::wstring_view text) const { return TextExtent(dc_, text); }

 private:
  HDC dc_;
  HGDIOBJ old_;
  HFONT font_ = nullptr;
  double points_ = 0;
};

// A hidden field of the value fields' kind, whose margins the system sets
// from the font it is given by rules of its own version: the room a value
// field has for its text is asked of it, not worked out here.
class ScratchField {
 public:
  explicit ScratchField(HWND form) : form_(form) {}
  ~ScratchField() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  ScratchField(const ScratchField&) = delete;
  ScratchField& operator=(const ScratchField&) = delete;

  // The client area and margins of a field of `size` in `font`; the
  // margins follow the font's and the field's size when the font is set.
  SIZE Room(SIZE size, HFONT font) {
    if (window_ == nullptr)
      window_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | kEditStyle, 0, 0,
                                size.cx, size.cy, form_, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (window_ == nullptr) return size;
    // The fields of one size in one font, asked about in turn, share one answer.
    if (font == font_ && size.cx == size_.cx && size.cy == size_.cy) return room_;
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT client{};
    GetClientRect(window_, &client);
    const auto margins = static_cast<DWORD>(SendMessageW(window_, EM_GETMARGINS, 0, 0));
    font_ = font;
    size_ = size;
    room_ = {client.right - LOWORD(margins) - HIWORD(margins), client.bottom};
    return room_;
  }

 private:
  HWND form_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  SIZE size_ = {0, 0};
  SIZE room_ = {0, 0};
};

// What the controls draw their texts in, inside their rectangles of `size`:
// a button keeps its edges and a little room (and its glyph beside the
// caption), a group box its caption's indent on both sides, a field its
// border and margins, which `field` gives in `font`.
SIZE RoomForText(const ControlDescription& described, SIZE size, UINT dpi, ScratchField& field,
                 HFONT font) {
  SIZE room = size;
  switch (described.kind) {
    case ControlKind::kButton:
    case ControlKind::kCloseButton:
      room.cx -= 2 * Scaled(4, dpi);
      room.cy -= 2 * Scaled(3, dpi);
      if (described.kind == ControlKind::kCloseButton) room.cx -= Scaled(16 + 4, dpi);
      break;
    case ControlKind::kGroupBox:
      room.cx -= 2 * Scaled(8, dpi);
      break;
    case ControlKind::kEdit:
      room = field.Room(size, font);
      break;
    case ControlKind::kLabel:
    case ControlKind::kComboBox:
      break;
  }
  return room;
}

}  // namespace

std::wstring FormFontFace(UINT dpi, double points) {
  // The system's faces, each looked up once, and only once a font asks
  // for it: each look-up walks the system's fonts.
  static const bool designedFace = HasFace(L"MS Sans Serif");
  if (BitmapFaceServes(dpi, points) && designedFace) return L"MS Sans Serif";
  static const wchar_t* const trueTypeFace = [] {
    // The TrueType twin, then faces of much the same widths.
    for (const wchar_t* face : {L"Microsoft Sans Serif", L"Arial", L"Liberation Sans"})
      if (HasFace(face)) return face;
    return L"MS Sans Serif";
  }();
  return trueTypeFace;
}

Form::Form(const FormDescription& description, HWND owner) : description_(description) {
  // A dialog of no items, of the size and place that LayOut gives it: its
  // controls are made from the description once it exists.
  struct alignas(DWORD) Template {
    DLGTEMPLATE dialog;
    WORD menu;
    wchar_t windowClass[std::size(kFormClass)];
    WORD title;
  } dialogTemplate{};
  std::copy(std::begin(kFormClass), std::end(kFormClass), dialogTemplate.windowClass);
  classDpi_ = RegisterFormClass();
  dialogTemplate.dialog.style = FormStyle(description);
  dialogTemplate.dialog.dwExtendedStyle = owner == nullptr ? WS_EX_APPWINDOW : 0;
  CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.dialog, owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
  if (window_ != nullptr) LiveForms().push_back(this);
}

Form::~Form() {
  std::erase(LiveForms(), this);
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

HWND Form::Control(std::string_view name) const {
  for (const Child& child : children_)
    if (name == child.description->name) return child.window;
  return nullptr;
}

std::string_view Form::NameOf(HWND control) const {
  for (const Child& child : children_)
    if (child.window == control) return child.description->name;
  return {};
}

void Form::ShowAndActivate() {
  if (window_ == nullptr) return;
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  // A window that showing made the foreground one (the main window at
  // start) is at the top and active already.
  if (GetForegroundWindow() == window_) return;
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
}

void Form::FocusControl(HWND control) {
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

bool Form::TakeDialogKey(MSG& message) {
  for (Form* form : LiveForms())
    if (form->window_ != nullptr && IsDialogMessageW(form->window_, &message)) return true;
  return false;
}

bool Form::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void Form::OnControlCommand(std::string_view, UINT, HWND) {}

INT_PTR CALLBACK Form::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Form* form = nullptr;
  if (message == WM_INITDIALOG) {
    form = reinterpret_cast<Form*>(lParam);
    form->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  } else {
    form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return form != nullptr ? form->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR Form::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // A result other than TRUE or FALSE goes back through DWLP_MSGRESULT.
  const auto result = [this](LRESULT value) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, value);
    return TRUE;
  };
  if (ready_) {
    LRESULT own = 0;
    if (OnMessage(message, wParam, lParam, own)) return result(own);
  }
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextW(window_, WideFromCp1251(description_.caption).c_str());
      // Each control is made at its place and in the font it keeps, fitted
      // before any exists; what serves only accessibility waits for its
      // first client (AnswerAccessibility).
      dpi_ = DpiOf(window_);
      UseFont(FittingPoints());
      if (dpi_ != classDpi_) SetIcons();
      CreateControls();
      PlaceForm(nullptr);
      return FALSE;  // the focus is set when the form first becomes active
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) savedFocus_ = focus;
      } else if (!HIWORD(wParam)) {  // not while minimised
        RestoreFocus();
      }
      return result(0);
    case 0x02E0:  // WM_DPICHANGED, of Windows 8.1 and later
      LayOut(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return result(0);
    case WM_GETMINMAXINFO: {
      // The designed size, even where the screen is smaller than the form
      // at a high DPI: the system would otherwise cut the client area.
      if (frameSize_.cx == 0) return FALSE;
      auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
      limits.ptMinTrackSize = limits.ptMaxTrackSize = {frameSize_.cx, frameSize_.cy};
      limits.ptMaxSize = limits.ptMaxTrackSize;
      return result(0);
    }
    case WM_CTLCOLORSTATIC: {
      // The value fields show their text in the ordinary look of a field,
      // though they take no input.
      const auto control = reinterpret_cast<HWND>(lParam);
      const std::string_view name = NameOf(control);
      const ControlDescription* described = FindControl(description_, name);
      if (described == nullptr || described->kind != ControlKind::kEdit ||
          !described->readOnly)
        return FALSE;
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) return TRUE;  // Enter and Escape close nothing
      const std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
      if (id < kFirstControlId || index >= children_.size() || !ready_) return TRUE;
      const ControlDescription& control = *children_[index].description;
      // As the close box does; the form may be gone afterwards.
      if (ClosesForm(control) && HIWORD(wParam) == BN_CLICKED) {
        SendMessageW(window_, WM_CLOSE, 0, 0);
        return TRUE;
      }
      OnControlCommand(control.name, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    }
    case WM_GETOBJECT:
      AnswerAccessibility();
      return FALSE;
    case WM_CLOSE:
      if (ready_) OnClose();
      return TRUE;
    case WM_NCDESTROY:
      ReleaseChildren();
      window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void Form::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HICON closeGlyph = SharedIcon(IDI_CLOSE_GLYPH, Scaled(16, dpi_));
  int id = kFirstControlId;
  // In the description's order, which is the Tab order: each control goes
  // to the bottom of the z-order, after the one before.
  for (const ControlDescription& control : description_.controls) {
    const DWORD exStyle = control.kind == ControlKind::kEdit ? WS_EX_CLIENTEDGE : 0;
    // A group box can clip the last letter of its caption where the face
    // is a small TrueType one (seen with the faces Wine gives at 96 DPI);
    // a space after the caption keeps the letter, and is not seen.
    const std::wstring caption =
        Caption(control) + (control.kind == ControlKind::kGroupBox ? L" " : L"");
    const RECT place = PlaceOf(control);
    const HWND child = CreateWindowExW(
        exStyle, ClassOf(control.kind), caption.c_str(), StyleOf(control), place.left, place.top,
        place.right - place.left, place.bottom - place.top, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    if (child == nullptr) continue;
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // One subclass for a control, where it needs one.
    const bool named = !IsEmpty(AccessibleTextOf(description_, control));
    const auto form = reinterpret_cast<DWORD_PTR>(this);
    if (control.kind == ControlKind::kEdit && control.readOnly)
      SetWindowSubclass(child, NoInputProc, kNoInputId, named ? form : 0);
    else if (named)
      SetWindowSubclass(child, AskedForProc, kAskedForId, form);
    if (control.kind == ControlKind::kCloseButton)
      SendMessageW(child, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(closeGlyph));
    children_.push_back({&control, child});
    if (control.kind == ControlKind::kComboBox) FitComboBox(children_.back());
  }
  if (const ControlDescription* focus = FindControl(description_, description_.firstFocus))
    savedFocus_ = Control(focus->name);
  for (const Child& child : children_)
    if (child.description->defaultButton)
      SendMessageW(window_, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(child.window)), 0);
}

void Form::ReleaseChildren() {
  if (accessibleNames_ != nullptr) {
    MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    for (HWND field : named_)
      accessibleNames_->ClearHwndProps(field, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       properties, 2);
    accessibleNames_->Release();
    accessibleNames_ = nullptr;
  }
  named_.clear();
  for (const Child& child : children_) {
    if (!IsWindow(child.window)) continue;
    RemoveWindowSubclass(child.window, NoInputProc, kNoInputId);
    RemoveWindowSubclass(child.window, AskedForProc, kAskedForId);
  }
  children_.clear();
}

void Form::RestoreFocus() {
  HWND focus = savedFocus_;
  if (focus == nullptr || !IsWindow(focus) || !IsWindowEnabled(focus))
    focus = GetNextDlgTabItem(window_, nullptr, FALSE);
  if (focus != nullptr) FocusControl(focus);
}

void Form::LayOut(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  fontPoints_ = 0;  // the font of another DPI
  UseFont(FittingPoints());
  SetIcons();
  const HICON closeGlyph = SharedIcon(IDI_CLOSE_GLYPH, Scaled(16, dpi_));
  for (const Child& child : children_) {
    if (child.description->kind == ControlKind::kCloseButton)
      SendMessageW(child.window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(closeGlyph));
    PlaceControl(child);
  }
  PlaceForm(suggested);
  InvalidateRect(window_, nullptr, TRUE);
}

void Form::PlaceForm(const RECT* suggested) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  RECT frame = {0, 0, Scaled(description_.clientWidth, dpi_),
                Scaled(description_.clientHeight, dpi_)};
  AdjustWindowRectForDpi(frame, style, exStyle, dpi_);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  frameSize_ = {width, height};
  int left = 0;
  int top = 0;
  if (suggested != nullptr) {
    left = suggested->left;
    top = suggested->top;
  } else if (description_.placement == Placement::kScreenCentre) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  } else {
    left = Scaled(description_.left, dpi_);
    top = Scaled(description_.top, dpi_);
  }
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::UseFont(double points) {
  if (font_ != nullptr && points == fontPoints_) return;
  const HFONT oldFont = font_;
  font_ = CreateFormFont(dpi_, points);
  fontPoints_ = points;
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (const Child& child : children_)
    SendMessageW(child.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (oldFont != nullptr) DeleteObject(oldFont);
}

double Form::FittingPoints() const {
  // Each text in a font of each size tried, against the room its control's
  // designed rectangle gives: no control is made or changed for it.
  MeasuringDc measuring;
  ScratchField field(window_);
  return FittingPointSize(description_, [&](const ControlDescription& control,
                                            const ControlText& text, double points) {
    const HFONT font = measuring.Use(dpi_, points);
    const Rect rect = RectInForm(description_, control);
    const SIZE needed = measuring.Extent(Wide(text));
    const SIZE room = RoomForText(control, {Scaled(rect.width, dpi_), Scaled(rect.height, dpi_)},
                                  dpi_, field, font);
    return needed.cx <= room.cx && needed.cy <= room.cy;
  });
}

RECT Form::PlaceOf(const ControlDescription& control) const {
  const Rect rect = RectInForm(description_, control);
  const int left = Scaled(rect.left, dpi_);
  const int top = Scaled(rect.top, dpi_);
  int height = Scaled(rect.height, dpi_);
  // A drop-down list's window reaches down over its open list.
  if (control.kind == ControlKind::kComboBox)
    height += std::max(1, control.visibleItems) * Scaled(control.itemHeight, dpi_) + 2;
  return {left, top, left + Scaled(rect.width, dpi_), top + height};
}

void Form::PlaceControl(const Child& child) {
  const RECT place = PlaceOf(*child.description);
  SetWindowPos(child.window, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (child.description->kind == ControlKind::kComboBox) FitComboBox(child);
}

void Form::FitComboBox(const Child& child) const {
  // A drop-down list's closed height follows from the height of its
  // selection field, which is made to give the designed height.
  const ControlDescription& control = *child.description;
  const int height = Scaled(RectInForm(description_, control).height, dpi_);
  const int item = Scaled(control.itemHeight, dpi_);
  // Each setting only where it differs: a change lays out the list (and
  // its window) anew, which the font it was given may have done already.
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  // The rows are the list box's; the combo box passes on a row height only
  // for rows it draws itself.
  if (GetComboBoxInfo(child.window, &parts) && parts.hwndList != nullptr &&
      SendMessageW(parts.hwndList, LB_GETITEMHEIGHT, 0, 0) != item)
    SendMessageW(parts.hwndList, LB_SETITEMHEIGHT, 0, item);
  if (SendMessageW(child.window, CB_GETITEMHEIGHT, 0, 0) != item)
    SendMessageW(child.window, CB_SETITEMHEIGHT, 0, item);
  const int rows = std::max(1, control.visibleItems);
  if (SendMessageW(child.window, CB_GETMINVISIBLE, 0, 0) != rows)
    SendMessageW(child.window, CB_SETMINVISIBLE, static_cast<WPARAM>(rows), 0);
  // The closed height follows the selection field's, by a border that
  // differs between systems: step the field until the height is right.
  auto field =
      static_cast<int>(SendMessageW(child.window, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  for (int attempt = 0; attempt < 4; ++attempt) {
    RECT closed{};
    GetWindowRect(child.window, &closed);
    const int difference = height - (closed.bottom - closed.top);
    if (difference == 0) break;
    field += difference;
    SendMessageW(child.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

void Form::SetIcons() {
  // The pictures of the window class at another DPI than the class's. The
  // main window's task-bar button and Alt+Tab show the application's icon;
  // the caption bars of both windows the window icon. An owned window has
  // neither button nor place in Alt+Tab, so no large icon.
  const bool ownButton = GetWindow(window_, GW_OWNER) == nullptr;
  if (ownButton)
    SendMessageW(
        window_, WM_SETICON, ICON_BIG,
        reinterpret_cast<LPARAM>(SharedIcon(IDI_RANVEL, SystemMetricForDpi(SM_CXICON, dpi_))));
  SendMessageW(
      window_, WM_SETICON, ICON_SMALL,
      reinterpret_cast<LPARAM>(SharedIcon(IDI_WINDOW, SystemMetricForDpi(SM_CXSMICON, dpi_))));
}

void Form::AnswerAccessibility() {
  // Not before the fields exist, and once.
  if (annotated_ || children_.empty()) return;
  annotated_ = true;
  if (StartCom()) Annotate();
}

void Form::Annotate() {
  // What a screen reader reads of each field (ui/AccessibleText.h); the
  // controls with captions of their own are read by them. Without COM, or
  // without the service, Windows reads a field by the label before it.
  IAccPropServices* services = nullptr;
  if (FAILED(TheCom().create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAccPropServices, reinterpret_cast<void**>(&services))))
    return;
  accessibleNames_ = services;
  const auto set = [&](HWND window, const MSAAPROPID& property, const ControlText& text) {
    return text.empty() ||
           SUCCEEDED(services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT),
                                              CHILDID_SELF, property, Wide(text).c_str()));
  };
  for (const Child& child : children_) {
    const AccessibleText text = AccessibleTextOf(description_, *child.description);
    if (IsEmpty(text)) continue;
    // Cleared when the fields go, whichever of the two was set.
    named_.push_back(child.window);
    set(child.window, PROPID_ACC_NAME, text.name);
    set(child.window, PROPID_ACC_DESCRIPTION, text.description);
  }
}

void EndAccessibility() {
  Com& com = TheCom();
  if (std::exchange(com.started, false)) com.uninitialize();
}

}  // namespace ranvel::ui::win32
