// The drop-down list of ports and what it is made of: its entries, which
// port discovery fills, and the keys of a native drop-down list. Which
// changes are picks (ui/PortListPicks.h) and what type-ahead finds
// (ui/TypeAhead.h) is decided with no toolkit.
#pragma once

#include <QComboBox>
#include <QString>
#include <memory>
#include <string>

#include "port/PortDiscovery.h"
#include "ui/PortListPicks.h"
#include "ui/TypeAhead.h"

class QStyle;

namespace ranvel::ui {

// The drop-down list of ports: entries only, no typing into it. It reports
// that its list is about to open (so that the entries can be rebuilt first)
// and every change of the shown entry that the operator makes: a click in
// the open list, each step of the arrow keys with the list open or closed,
// and typing the beginning of a name.
class PortComboBox final : public QComboBox {
  Q_OBJECT

 public:
  // `itemHeight`: the rows of the open list, in pixels; `visibleItems`:
  // how many it shows before it scrolls.
  PortComboBox(int itemHeight, int visibleItems, QWidget* parent = nullptr);
  ~PortComboBox() override;

  void showPopup() override;

  // The clock of the type-ahead search (tests drive it by hand).
  void SetClock(TypeAhead::Clock clock);

 signals:
  // The list is about to open.
  void droppingDown();
  // The operator changed the shown entry.
  void picked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PopupOpen() const;
  // The row highlighted in the open list; the shown entry when none is.
  int HighlightedRow() const;
  // A key that moves through the entries; false for any other key.
  bool Step(const QKeyEvent& event);
  // Letters of the type-ahead search; false for any other key.
  bool TypeLetters(const QKeyEvent& event);
  // Shows entry `index` after a key; a pick when the rule says so.
  void MoveTo(int index);
  void ShowInPopup(int index);

  // The style of the platform, but with the list shown as a scrolling list
  // (of kVisibleItems rows) rather than as a menu.
  std::unique_ptr<QStyle> listStyle_;
  TypeAhead typeAhead_;
  PortListPicks picks_;
};

// The entries of the port drop-down as the list that port discovery fills.
// Each entry shows its name and keeps it unchanged; its tool tip is made of
// the description that came with it (PortToolTip). Filling the list never shows an entry: the
// list shows none until the operator picks one.
class PortListEntries final : public TextList {
 public:
  explicit PortListEntries(QComboBox& list);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void Append(const std::string& text, const std::string& description) override;

  // The Windows-1251 name of entry `index`, as it was appended.
  static std::string NameOf(const QComboBox& list, int index);

 private:
  QComboBox& list_;
};

}  // namespace ranvel::ui
