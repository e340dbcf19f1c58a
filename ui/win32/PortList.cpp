#include "ui/win32/PortList.h"

#include "ui/PortToolTip.h"
#include "ui/win32/WideText.h"

#include <commctrl.h>

namespace ranvel::ui::win32 {

namespace {

// Windows-1251 letters without case: Latin and Cyrillic.
char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 0x20);
  if (byte >= 0xC0 && byte <= 0xDF) return static_cast<char>(byte + 0x20);
  if (byte == 0xA8) return static_cast<char>(0xB8);  // Ё
  return c;
}

bool BeginsWith(std::string_view entry, std::string_view text) {
  if (entry.size() < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Folded(entry[i]) != Folded(text[i])) return false;
  return true;
}

}  // namespace

TypeAhead::TypeAhead(Clock clock) : clock_(std::move(clock)) {}

int TypeAhead::Type(std::string_view letters, const std::vector<std::string>& entries) {
  const auto now = clock_();
  if (!lastLetter_ || now - *lastLetter_ >= kInterval) text_.clear();
  lastLetter_ = now;
  text_ += letters;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (BeginsWith(entries[i], text_)) return static_cast<int>(i);
  return -1;
}

PortList::PortList(HWND list)
    : list_(list), toolTip_(list, [this](int index) { return PortToolTip(DescriptionOf(index)); }) {
  SetWindowSubclass(list_, KeysProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

PortList::~PortList() {
  if (IsWindow(list_)) RemoveWindowSubclass(list_, KeysProc, 1);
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
  shown_ = -1;
}

void PortList::Append(const std::string& text, const std::string& description) {
  SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp1251(text).c_str()));
  names_.push_back(text);
  descriptions_.push_back(description);
}

int PortList::Current() const {
  const auto index = static_cast<int>(SendMessageW(list_, CB_GETCURSEL, 0, 0));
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
  const int index = Current();
  const bool picked = index >= 0 && index != shown_;
  shown_ = index;
  return picked;
}

namespace {

// Posted to the list itself when its open list closes.
constexpr UINT kTakeShownEntry = WM_APP + 1;

}  // namespace

void PortList::Closed() {
  // Systems differ in whether the change of a click comes before or after
  // the closing; once both are through, the list may also have gone back
  // to the entry it showed before it opened, which is no pick.
  PostMessageW(list_, kTakeShownEntry, 0, 0);
}

bool PortList::TypeLetter(wchar_t letter) {
  if (letter < L' ' || letter == 0x7F) return false;
  const int index = typeAhead_.Type(Cp1251FromWide(std::wstring_view(&letter, 1)), names_);
  if (index >= 0 && index != Current()) {
    SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // As the list reports a change of its own.
    SendMessageW(GetParent(list_), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list_), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
  }
  return true;
}

LRESULT CALLBACK PortList::KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR self) {
  auto* list = reinterpret_cast<PortList*>(self);
  if (message == WM_CHAR && list->TypeLetter(static_cast<wchar_t>(wParam))) return 0;
  if (message == kTakeShownEntry) {
    list->shown_ = list->Current();
    return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ranvel::ui::win32
