/*
 * Keeps a drop-down and two vectors of names and descriptions in step, so that one index serves
 * all three. Two window subclasses watch the control: one takes typed characters and the posted
 * closing message, the other brackets a mouse click in the open list. What they learn decides
 * whether TakeChange reports a change to the pick rule as a click or as a move. Closing is settled
 * later, through a message posted to the list.
 */
#include "ui/win32/PortList.h"

#include "ui/PortToolTip.h"
#include "ui/win32/WideText.h"

#include <commctrl.h>

namespace ranvel::ui::win32 {

namespace {

// Posted to the list itself when its open list closes.
constexpr UINT kTakeShownEntry = WM_APP + 1;

}  // namespace

PortList::PortList(HWND list)
    : list_(list), toolTip_(list, [this](int index) { return PortToolTip(DescriptionOf(index)); }) {
  SetWindowSubclass(list_, KeysProc, 1, reinterpret_cast<DWORD_PTR>(this));
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  if (GetComboBoxInfo(list_, &parts) && parts.hwndList != nullptr) {
    rows_ = parts.hwndList;
    SetWindowSubclass(rows_, ClicksProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
}

PortList::~PortList() {
  // A window may already be destroyed here; one that lives on must lose its subclass, which holds
  // a pointer to this object.
  if (IsWindow(list_)) RemoveWindowSubclass(list_, KeysProc, 1);
  if (rows_ != nullptr && IsWindow(rows_)) RemoveWindowSubclass(rows_, ClicksProc, 1);
}

void PortList::BeginUpdate() { SendMessageW(list_, WM_SETREDRAW, FALSE, 0); }

void PortList::EndUpdate() {
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void PortList::Clear() {
  SendMessageW(list_, CB_RESETCONTENT, 0, 0);
  names_.clear();
  descriptions_.clear();
  picks_.Settled(-1);
}

void PortList::Append(const std::string& text, const std::string& description) {
  // The vectors grow at the end, so the list must add there too: with CBS_SORT the indices would
  // no longer match.
  SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp1251(text).c_str()));
  names_.push_back(text);
  descriptions_.push_back(description);
}

int PortList::Current() const {
  const auto index = static_cast<int>(SendMessageW(list_, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
  return index >= 0 && static_cast<std::size_t>(index) < names_.size() ? index : -1;
}

std::string PortList::Shown() const {
  const int index = Current();
  return index < 0 ? std::string() : names_[static_cast<std::size_t>(index)];
}

std::string PortList::DescriptionOf(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < descriptions_.size()
             ? descriptions_[static_cast<std::size_t>(index)]
             : std::string();
}

bool PortList::TakeChange() {
  if (!clicking_) return picks_.Moved(Current());
  // If one click brings both CBN_SELCHANGE and CBN_SELENDOK, the first reaches Clicked and the
  // second returns false here.
  if (clickTaken_) return false;
  clickTaken_ = true;
  return picks_.Clicked(Current());
}

void PortList::Closed() {
  // Systems differ in whether the change of a click comes before or after
  // the closing; once both are through, the list may also have gone back
  // to the entry it showed before it opened, which is no pick.
  PostMessageW(list_, kTakeShownEntry, 0, 0);
}

bool PortList::TypeLetter(wchar_t letter) {
  // Control characters such as Enter, Escape and Backspace stay with the list's own handling.
  if (letter < L' ' || letter == 0x7F) return false;
  const int index = typeAhead_.Type(Cp1251FromWide(std::wstring_view(&letter, 1)), names_);
  if (index >= 0) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is told by hand below.
    SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // As the list reports a change of its own.
    SendMessageW(GetParent(list_), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list_), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
  }
  // A letter without a match is consumed too, which keeps the list's own search from running.
  return true;
}

LRESULT CALLBACK PortList::KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR self) {
  auto* list = reinterpret_cast<PortList*>(self);
  if (message == WM_CHAR && list->TypeLetter(static_cast<wchar_t>(wParam))) return 0;
  if (message == kTakeShownEntry) {
    list->picks_.Settled(list->Current());
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK PortList::ClicksProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR self) {
  if (message != WM_LBUTTONUP) return DefSubclassProc(window, message, wParam, lParam);
  // The list reports the click's entry while it handles the button.
  auto* list = reinterpret_cast<PortList*>(self);
  list->clicking_ = true;
  list->clickTaken_ = false;
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  list->clicking_ = false;
  return result;
}

}  // namespace ranvel::ui::win32
