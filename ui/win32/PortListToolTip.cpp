/*
 * Gives the entries of a combo box's drop-down list tool tips. The list window is subclassed, and
 * its mouse messages are relayed to one tooltip window that holds a single tool. Each mouse move
 * first sets that tool's rectangle and text to the entry under the mouse, so the tooltip control
 * sees one tool that changes place. The tooltip window is made when the list is shown; scrolling,
 * a change of capture or hiding the list clears the remembered entry.
 */
#include "ui/win32/PortListToolTip.h"

#include "ui/win32/WideText.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

namespace ranvel::ui::win32 {

namespace {

constexpr UINT_PTR kToolId = 1;
constexpr UINT_PTR kSubclassId = 2;

TOOLINFOW Tool(HWND list) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = list;
  tool.uId = kToolId;
  return tool;
}

}  // namespace

PortListToolTip::PortListToolTip(HWND comboBox, TextOf textOf)
    : owner_(GetAncestor(comboBox, GA_ROOT)), textOf_(std::move(textOf)) {
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  // The open list is a window apart from the combo box, so its handle has to be asked for. If that
  // fails, list_ stays null, nothing is subclassed and no tip is ever made.
  if (!GetComboBoxInfo(comboBox, &parts) || parts.hwndList == nullptr) return;
  list_ = parts.hwndList;
  // The subclass keeps this object's bare address, so the object must not move, and the destructor
  // has to take the subclass off.
  SetWindowSubclass(list_, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void PortListToolTip::MakeTip() {
  if (tip_ != nullptr) return;
  // Topmost, as the open list is, and shown whether or not the form that
  // owns it is active.
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
  if (tip_ == nullptr) return;
  TOOLINFOW tool = Tool(list_);
  tool.lpszText = text_.data();
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

PortListToolTip::~PortListToolTip() {
  // Either window may be gone already: the tip is owned by the form's top-level window and is
  // destroyed with it.
  if (list_ != nullptr && IsWindow(list_)) RemoveWindowSubclass(list_, ListProc, kSubclassId);
  if (tip_ != nullptr && IsWindow(tip_)) DestroyWindow(tip_);
}

void PortListToolTip::SetTool(const RECT& rect, const std::wstring& text) {
  // The text is kept even without a tip, since MakeTip hands text_ to the new tool.
  text_ = text;
  if (tip_ == nullptr) return;
  SendMessageW(tip_, TTM_POP, 0, 0);
  TOOLINFOW tool = Tool(list_);
  tool.rect = rect;
  SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  tool.lpszText = text_.data();
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void PortListToolTip::Follow(POINT at) {
  RECT client{};
  GetClientRect(list_, &client);
  int entry = -1;
  if (PtInRect(&client, at)) {
    // The low word is the entry's index and the high word is 0 only for a point within the list:
    // 0x00000003 gives entry 3, 0x00010003 leaves -1.
    const auto found =
        static_cast<DWORD>(SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y)));
    if (HIWORD(found) == 0) entry = LOWORD(found);
  }
  RECT rect{};
  if (entry >= 0 && SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(entry),
                                 reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
    entry = -1;
  // The entries may have been rebuilt under a mouse that stayed put.
  const std::wstring text = entry >= 0 ? WideFromUtf8(textOf_(entry)) : std::wstring();
  // Without this return every small move within an entry would reach SetTool, whose TTM_POP hides
  // the tip.
  if (entry == entry_ && text == text_) return;
  entry_ = entry;
  SetTool(entry >= 0 ? rect : RECT{}, text);
}

void PortListToolTip::Forget() {
  entry_ = -1;
  SetTool(RECT{}, std::wstring());
}

LRESULT CALLBACK PortListToolTip::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self) {
  auto* toolTip = reinterpret_cast<PortListToolTip*>(self);
  switch (message) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_VSCROLL:
      // Other entries come under the mouse.
      toolTip->Forget();
      break;
    case WM_CAPTURECHANGED: toolTip->Forget(); break;
    case WM_WINDOWPOSCHANGED:
      if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0)
        toolTip->MakeTip();
      if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) != 0)
        toolTip->Forget();
      break;
    default: break;
  }
  // The wheels' messages give the mouse on the screen, the others in the list.
  const bool wheel = message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !wheel && toolTip->tip_ != nullptr) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The tool is the entry under the mouse before the tip hears of it.
    if (message == WM_MOUSEMOVE) toolTip->Follow(at);
    // The relayed message keeps lParam in list coordinates, while pt must be in screen coordinates
    // as in a message from the queue.
    MSG relayed{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    ClientToScreen(window, &at);
    relayed.pt = at;
    SendMessageW(toolTip->tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ranvel::ui::win32
