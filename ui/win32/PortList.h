// The drop-down list of ports on Windows: its entries, which port discovery
// fills, which of the list's changes are the operator's picks, and the
// type-ahead search, which the list's own (one letter, the next match)
// does not give.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/PortDiscovery.h"
#include "ui/win32/PortListToolTip.h"

namespace ranvel::ui::win32 {

// Finding a list entry by typing the beginning of its name: letters typed
// less than half a second apart extend the text searched for, a longer
// pause starts it anew, case is ignored, and the first entry that begins
// with the text is the one found.
class TypeAhead {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{500};

  explicit TypeAhead(Clock clock = &std::chrono::steady_clock::now);

  // Takes the Windows-1251 letters just typed; the index of the first of
  // `entries` that begins with the text searched for now, or -1.
  int Type(std::string_view letters, const std::vector<std::string>& entries);

  void SetClock(Clock clock) { clock_ = std::move(clock); }
  const std::string& text() const { return text_; }

 private:
  Clock clock_;
  std::string text_;
  std::optional<std::chrono::steady_clock::time_point> lastLetter_;
};

// The entries of cbPort, as the list that discovery fills. Filling the list
// never shows an entry: it shows none until the operator picks one.
class PortList final : public TextList {
 public:
  // `list` is the drop-down; letters typed into it go to the type-ahead.
  explicit PortList(HWND list);
  ~PortList() override;
  PortList(const PortList&) = delete;
  PortList& operator=(const PortList&) = delete;

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void Append(const std::string& text, const std::string& description) override;

  // The Windows-1251 name of the entry shown; empty for none.
  std::string Shown() const;
  // What the system says the entry `index` stands for (UTF-8; the port's
  // name in Device Manager, or the target of its device name), empty when
  // unknown. The open list shows it as the entry's tool tip.
  std::string DescriptionOf(int index) const;
  // The list reports that the shown entry changed (CBN_SELCHANGE): whether
  // it now shows another entry than before, which is a pick.
  bool TakeChange();
  // The open list closed (CBN_CLOSEUP): what it shows once the list's own
  // notifications are through is what it showed.
  void Closed();

  TypeAhead& typeAhead() { return typeAhead_; }

 private:
  static LRESULT CALLBACK KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR self);
  // Letters for the type-ahead search; false for anything else.
  bool TypeLetter(wchar_t letter);
  int Current() const;

  HWND list_;
  PortListToolTip toolTip_;
  std::vector<std::string> names_;
  std::vector<std::string> descriptions_;
  int shown_ = -1;
  TypeAhead typeAhead_;
};

}  // namespace ranvel::ui::win32
