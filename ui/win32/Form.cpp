#include "ui/win32/Form.h"

#include "ui/win32/Dpi.h"
#include "ui/win32/Resources.h"
#include "ui/win32/WideText.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace ranvel::ui::win32 {

// A screen DC in a font, for measuring captions before their controls exist.
class MeasuringDc {
 public:
  explicit MeasuringDc(HFONT font) : dc_(GetDC(nullptr)), old_(SelectObject(dc_, font)) {}
  ~MeasuringDc() {
    SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  int Width(const std::wstring& text) const {
    RECT needed{};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return needed.right;
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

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

// A value field takes no input: no mouse, no focus, no menu.
LRESULT CALLBACK NoInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
  switch (message) {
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
// name first; see Form::Annotate.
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

std::wstring Caption(const ControlDescription& control) {
  std::wstring caption = WideFromCp1251(control.caption);
  if (control.captionUtf8 != nullptr) caption += WideFromUtf8(control.captionUtf8);
  return caption;
}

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

// The rows of the open port list, and how many it shows before it scrolls.
constexpr int kItemHeight = 13;
constexpr int kVisibleItems = 8;

int CALLBACK FindFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool HasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::wstring_view(face).copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FindFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

int TextWidth(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length == 0) return 0;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  const MeasuringDc dc(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  return dc.Width(text);
}

std::wstring FormFontFace(UINT dpi) {
  // The bitmap face is drawn for 96 DPI; elsewhere its TrueType twin, of
  // the same widths, keeps the captions sharp.
  if (dpi != kDesignDpi && HasFace(L"Microsoft Sans Serif")) return L"Microsoft Sans Serif";
  return L"MS Sans Serif";
}

Form::Form(const FormDescription& description, HWND owner) : description_(description) {
  // A dialog of no items, of the size and place that LayOut gives it: its
  // controls are made from the description once it exists.
  struct alignas(DWORD) Template {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
  } dialogTemplate{};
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
      // Each control is made at its place and in its font; what serves only
      // accessibility waits for its first client (AnswerAccessibility).
      dpi_ = DpiOf(window_);
      font_ = MakeFont(dpi_);
      SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      SetIcons();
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
      if (id >= kFirstControlId && index < children_.size() && ready_)
        OnControlCommand(children_[index].description->name, HIWORD(wParam),
                         reinterpret_cast<HWND>(lParam));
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
  const MeasuringDc measuring(font_);
  const HICON closeGlyph = SharedIcon(IDI_CLOSE_GLYPH, Scaled(16, dpi_));
  int id = kFirstControlId;
  const ControlDescription* previous = nullptr;
  // In the description's order, which is the Tab order: each control goes
  // to the bottom of the z-order, after the one before.
  for (const ControlDescription& control : description_.controls) {
    const DWORD exStyle = control.kind == ControlKind::kEdit ? WS_EX_CLIENTEDGE : 0;
    const std::wstring caption = Caption(control);
    RECT place = PlaceOf(control, measuring, caption);
    if (control.kind == ControlKind::kComboBox) place.bottom += OpenListHeight();
    const HWND child = CreateWindowExW(
        exStyle, ClassOf(control.kind), caption.c_str(), StyleOf(control), place.left, place.top,
        place.right - place.left, place.bottom - place.top, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    const ControlDescription* before = std::exchange(previous, &control);
    if (child == nullptr) continue;
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The name, for anyone who looks at the window from outside.
    SetPropW(child, L"Ranvel.Name", const_cast<char*>(control.name));
    if (control.kind == ControlKind::kEdit && control.readOnly)
      SetWindowSubclass(child, NoInputProc, kNoInputId, 0);
    if (NamingGroup(before, control) != nullptr)
      SetWindowSubclass(child, AskedForProc, kAskedForId, reinterpret_cast<DWORD_PTR>(this));
    if (control.kind == ControlKind::kCloseButton)
      SendMessageW(child, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(closeGlyph));
    children_.push_back({&control, child});
    if (control.kind == ControlKind::kComboBox)
      FitComboBox(children_.back(), place.bottom - place.top - OpenListHeight());
  }
  if (const ControlDescription* focus = FindControl(description_, description_.firstFocus))
    savedFocus_ = Control(focus->name);
  for (const Child& child : children_)
    if (child.description->defaultButton)
      SendMessageW(window_, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(child.window)), 0);
}

void Form::ReleaseChildren() {
  if (accessibleNames_ != nullptr) {
    for (HWND field : named_)
      accessibleNames_->ClearHwndProps(field, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       &PROPID_ACC_NAME, 1);
    accessibleNames_->Release();
    accessibleNames_ = nullptr;
  }
  named_.clear();
  for (const Child& child : children_) {
    if (!IsWindow(child.window)) continue;
    RemovePropW(child.window, L"Ranvel.Name");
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

HFONT Form::MakeFont(UINT dpi) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(8, static_cast<int>(dpi), 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  FormFontFace(dpi).copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

void Form::LayOut(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  const HFONT oldFont = std::exchange(font_, MakeFont(dpi));
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SetIcons();
  const HICON closeGlyph = SharedIcon(IDI_CLOSE_GLYPH, Scaled(16, dpi_));
  const MeasuringDc measuring(font_);
  for (const Child& child : children_) {
    SendMessageW(child.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (child.description->kind == ControlKind::kCloseButton)
      SendMessageW(child.window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(closeGlyph));
    const RECT place = PlaceOf(*child.description, measuring, Caption(*child.description));
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (child.description->kind != ControlKind::kComboBox) {
      SetWindowPos(child.window, nullptr, place.left, place.top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    SetWindowPos(child.window, nullptr, place.left, place.top, width, height + OpenListHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FitComboBox(child, height);
  }
  if (oldFont != nullptr) DeleteObject(oldFont);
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

RECT Form::PlaceOf(const ControlDescription& control, const MeasuringDc& measuring,
                   const std::wstring& caption) const {
  const Rect rect = RectInForm(description_, control);
  const int left = Scaled(rect.left, dpi_);
  const int top = Scaled(rect.top, dpi_);
  int width = Scaled(rect.width, dpi_);
  // A label is as wide as its text, as designed in "MS Sans Serif": in the
  // system's substitute it grows to its text rather than cut it off.
  if (control.kind == ControlKind::kLabel) width = std::max(width, measuring.Width(caption));
  return {left, top, left + width, top + Scaled(rect.height, dpi_)};
}

int Form::OpenListHeight() const {
  // A drop-down list's window reaches down over its open list.
  return kVisibleItems * Scaled(kItemHeight, dpi_) + 2;
}

void Form::FitComboBox(const Child& child, int height) {
  // The closed height of a drop-down list follows from the height of its
  // selection field, which is made to give the designed height.
  const int item = Scaled(kItemHeight, dpi_);
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  // The rows are the list box's; the combo box passes on a row height only
  // for rows it draws itself.
  if (GetComboBoxInfo(child.window, &parts) && parts.hwndList != nullptr)
    SendMessageW(parts.hwndList, LB_SETITEMHEIGHT, 0, item);
  SendMessageW(child.window, CB_SETITEMHEIGHT, 0, item);
  SendMessageW(child.window, CB_SETMINVISIBLE, kVisibleItems, 0);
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
  // The main window's task-bar button and Alt+Tab show the application's
  // icon; the caption bars of both windows the window icon. An owned
  // window has neither button nor place in Alt+Tab, so no large icon.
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
  if (annotated_) return;
  annotated_ = true;
  if (StartCom()) Annotate();
}

const ControlDescription* Form::NamingGroup(const ControlDescription* previous,
                                            const ControlDescription& control) const {
  const bool field = control.kind == ControlKind::kEdit || control.kind == ControlKind::kComboBox;
  if (!field || (previous != nullptr && previous->kind == ControlKind::kLabel) ||
      control.parent == nullptr)
    return nullptr;
  return FindControl(description_, control.parent);
}

void Form::Annotate() {
  // Windows reads a field by the label right before it in the Tab order;
  // a field with no label there is read by the caption of its group box.
  // Without COM, or without the service, the labels alone serve.
  IAccPropServices* services = nullptr;
  if (FAILED(TheCom().create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAccPropServices, reinterpret_cast<void**>(&services))))
    return;
  accessibleNames_ = services;
  const ControlDescription* previous = nullptr;
  for (const Child& child : children_) {
    const ControlDescription& control = *child.description;
    if (const ControlDescription* group = NamingGroup(previous, control)) {
      const std::wstring name = Caption(*group);
      if (SUCCEEDED(services->SetHwndPropStr(child.window, static_cast<DWORD>(OBJID_CLIENT),
                                             CHILDID_SELF, PROPID_ACC_NAME, name.c_str())))
        named_.push_back(child.window);
    }
    previous = &control;
  }
}

void EndAccessibility() {
  Com& com = TheCom();
  if (std::exchange(com.started, false)) com.uninitialize();
}

}  // namespace ranvel::ui::win32
