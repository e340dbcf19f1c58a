// The drop-down list of ports: entries only, no typing into it. It reports
// that its list is about to open (so that the entries can be rebuilt first)
// and every change of the shown entry that the operator makes: a click in
// the open list, each step of the arrow keys with the list open or closed,
// and typing the beginning of a name.
#pragma once

#include <QComboBox>
#include <memory>

#include "ui/TypeAhead.h"

class QStyle;

namespace ranvel::ui {

class PortComboBox final : public QComboBox {
  Q_OBJECT

 public:
  // Rows of the open list, in pixels, and how many it shows before it
  // scrolls.
  static constexpr int kItemHeight = 13;
  static constexpr int kVisibleItems = 8;

  explicit PortComboBox(QWidget* parent = nullptr);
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
  void Pick(int index);
  void ShowInPopup(int index);

  // The style of the platform, but with the list shown as a scrolling list
  // (of kVisibleItems rows) rather than as a menu.
  std::unique_ptr<QStyle> listStyle_;
  TypeAhead typeAhead_;
};

}  // namespace ranvel::ui
