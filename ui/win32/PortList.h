// The drop-down list of ports on Windows: its entries, which port discovery
// fills, what the operator does to the list, told to the rule of picks
// (ui/PortListPicks.h), and the type-ahead search (ui/TypeAhead.h) in place
// of the list's own (one letter, the next match).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "port/PortDiscovery.h"
#include "ui/win32/PortListToolTip.h"
#include "ui/PortListPicks.h"
#include "ui/TypeAhead.h"

namespace ranvel::ui::win32 {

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
  // The list reports that the shown entry changed (CBN_SELCHANGE), or that
  // the open list closed on an entry (CBN_SELENDOK): whether it is a pick.
  bool TakeChange();
  // The open list closed (CBN_CLOSEUP): what it shows once the list's own
  // notifications are through is no pick.
  void Closed();

  TypeAhead& typeAhead() { return typeAhead_; }

 private:
  static LRESULT CALLBACK KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR self);
  static LRESULT CALLBACK ClicksProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR self);
  // Letters for the type-ahead search; false for anything else.
  bool TypeLetter(wchar_t letter);
  int Current() const;

  HWND list_;
  PortListToolTip toolTip_;
  // The open list's own window, where the clicks land.
  HWND rows_ = nullptr;
  std::vector<std::string> names_;
  std::vector<std::string> descriptions_;
  PortListPicks picks_;
  // Set while a click in the open list is handled; `clickTaken_` once the
  // click has been told to the rule, which the list may report twice.
  bool clicking_ = false;
  bool clickTaken_ = false;
  TypeAhead typeAhead_;
};

}  // namespace ranvel::ui::win32
