// The plainest Win32 program of the same content as ours, the floor that
// any program showing these windows pays: the two windows of the same
// descriptions, every control made once at its place at 96 DPI in the one
// font, the main window shown and the information window made hidden, and a
// 100 ms timer that does nothing; the same manifest and common controls. No
// dialog manager, icons, accessibility names or DPI handling.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

#include "ui/FormDescription.h"
#include "ui/InformDescription.h"
#include "ui/MainWindowDescription.h"

namespace {

using namespace ranvel::ui;

std::wstring Wide(std::string_view text, UINT codePage) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::wstring Caption(std::string_view cp1251, const char* utf8 = nullptr) {
  std::wstring caption = Wide(cp1251, 1251);
  if (utf8 != nullptr) caption += Wide(utf8, CP_UTF8);
  return caption;
}

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel: return L"STATIC";
    case ControlKind::kEdit: return L"EDIT";
    case ControlKind::kComboBox: return L"COMBOBOX";
    default: return L"BUTTON";
  }
}

DWORD StyleOf(const ControlDescription& control) {
  DWORD style = WS_CHILD | WS_VISIBLE | (control.tabStop ? WS_TABSTOP : 0) |
                (control.enabled ? 0 : WS_DISABLED);
  switch (control.kind) {
    case ControlKind::kGroupBox: return style | BS_GROUPBOX;
    case ControlKind::kLabel: return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::kEdit:
      return style | ES_LEFT | ES_AUTOHSCROLL | (control.readOnly ? ES_READONLY : 0);
    case ControlKind::kComboBox: return style | CBS_DROPDOWNLIST | WS_VSCROLL;
    default: return style | (control.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE && GetWindow(window, GW_OWNER) == nullptr) PostQuitMessage(0);
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeForm(const FormDescription& form, HWND owner, HFONT font) {
  const DWORD style = WS_CAPTION | WS_SYSMENU | (form.minimizeBox ? WS_MINIMIZEBOX : 0);
  RECT frame = {0, 0, form.clientWidth, form.clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int left = form.left, top = form.top;
  if (form.placement == Placement::kScreenCentre) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND window = CreateWindowExW(0, L"RanvelPlainForm", Caption(form.caption).c_str(), style,
                                      left, top, width, height, owner, nullptr, instance, nullptr);
  int id = 100;
  for (const ControlDescription& control : form.controls) {
    const Rect rect = RectInForm(form, control);
    const int listHeight = control.kind == ControlKind::kComboBox ? 8 * 13 + 2 : 0;
    const HWND child = CreateWindowExW(
        control.kind == ControlKind::kEdit ? WS_EX_CLIENTEDGE : 0, ClassOf(control.kind),
        Caption(control.caption, control.captionUtf8).c_str(), StyleOf(control), rect.left,
        rect.top, rect.width, rect.height + listHeight, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The same controls as the program's: those of common controls 6, which
  // the manifest asks for.
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW form{};
  form.lpfnWndProc = WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = L"RanvelPlainForm";
  RegisterClassW(&form);
  LOGFONTW face{};
  face.lfHeight = -11;
  face.lfCharSet = DEFAULT_CHARSET;
  std::wstring_view(L"MS Sans Serif").copy(face.lfFaceName, LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectW(&face);

  const HWND main = MakeForm(MainWindowForm(), nullptr, font);
  MakeForm(InformForm(), main, font);
  SetTimer(main, 1, 100, nullptr);
  ShowWindow(main, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
