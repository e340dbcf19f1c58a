// The tool tip of the port list's entries on Windows: while the list is
// open, the entry under the mouse shows its tool tip as a tool tip of the
// system's (tooltips_class32) shows any: after the system's delay, until the
// mouse leaves the entry or the list closes. An entry whose text is empty
// shows none.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ranvel::ui::win32 {

class PortListToolTip {
 public:
  // The tool tip's text of entry `index` (UTF-8), empty for none.
  using TextOf = std::function<std::string(int index)>;

  // `comboBox` is a drop-down list; the tips are on the entries of its list.
  PortListToolTip(HWND comboBox, TextOf textOf);
  ~PortListToolTip();
  PortListToolTip(const PortListToolTip&) = delete;
  PortListToolTip& operator=(const PortListToolTip&) = delete;

 private:
  static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR self);
  // The tip, made when the list first opens: a window of its own that the
  // start need not wait for.
  void MakeTip();
  // The mouse is at `at` in the list: the tool becomes the entry there.
  void Follow(POINT at);
  // Hides the tip; the next move of the mouse finds the entry anew.
  void Forget();
  void SetTool(const RECT& rect, const std::wstring& text);

  HWND owner_;
  HWND list_ = nullptr;
  HWND tip_ = nullptr;
  TextOf textOf_;
  int entry_ = -1;
  std::wstring text_;
};

}  // namespace ranvel::ui::win32
