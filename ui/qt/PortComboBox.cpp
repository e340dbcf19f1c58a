#include "ui/qt/PortComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ui/PortToolTip.h"
#include "ui/qt/Form.h"

namespace ranvel::ui {

namespace {

// Where an entry keeps its name's own bytes.
constexpr int kNameRole = Qt::UserRole;

class ListPopupStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

class FixedRowDelegate final : public QStyledItemDelegate {
 public:
  FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

bool WithCommandModifier(const QKeyEvent& event) {
  return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

}  // namespace

PortComboBox::PortComboBox(int itemHeight, int visibleItems, QWidget* parent)
    : QComboBox(parent),
      listStyle_(
          std::make_unique<ListPopupStyle>(QStyleFactory::create(QApplication::style()->name()))) {
  setEditable(false);
  setStyle(listStyle_.get());
  // After the style: a change of style puts the list's own delegate back.
  setItemDelegate(new FixedRowDelegate(itemHeight, this));
  setMaxVisibleItems(visibleItems);
  setInsertPolicy(QComboBox::InsertAtBottom);
  view()->installEventFilter(this);
  // The list's own keys are ours (keyPressEvent, eventFilter): what it
  // activates is a click in the open list.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (picks_.Clicked(index)) emit picked();
  });
}

PortComboBox::~PortComboBox() {
  // The widget must let go of the style before the style goes.
  setStyle(nullptr);
}

void PortComboBox::showPopup() {
  emit droppingDown();
  picks_.Settled(currentIndex());
  QComboBox::showPopup();
}

void PortComboBox::SetClock(TypeAhead::Clock clock) { typeAhead_.SetClock(std::move(clock)); }

void PortComboBox::keyPressEvent(QKeyEvent* event) {
  if (Step(*event) || TypeLetters(*event)) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

bool PortComboBox::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (watched != view() || !key) return QComboBox::eventFilter(watched, event);
  auto& keyEvent = static_cast<QKeyEvent&>(*event);
  // The open list takes Enter before it is pressed, as a shortcut: it
  // closes the list on the highlighted entry.
  const bool enter = keyEvent.key() == Qt::Key_Return || keyEvent.key() == Qt::Key_Enter;
  if (enter) {
    keyEvent.accept();
    if (event->type() == QEvent::KeyPress) {
      const int row = HighlightedRow();
      hidePopup();
      if (row >= 0) MoveTo(row);
    }
    return true;
  }
  if (event->type() == QEvent::KeyPress && (Step(keyEvent) || TypeLetters(keyEvent))) return true;
  return QComboBox::eventFilter(watched, event);
}

bool PortComboBox::PopupOpen() const { return view()->isVisible(); }

int PortComboBox::HighlightedRow() const {
  // The view makes its first row current when it takes the focus, without
  // highlighting it.
  const QModelIndex current = view()->currentIndex();
  return current.isValid() && view()->selectionModel()->isSelected(current) ? current.row()
                                                                            : currentIndex();
}

bool PortComboBox::Step(const QKeyEvent& event) {
  if (WithCommandModifier(event)) return false;
  const int last = count() - 1;
  const int page = std::max(1, maxVisibleItems() - 1);
  const int from = PopupOpen() ? HighlightedRow() : currentIndex();
  int step = 0;
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_PageUp: step = -page; break;
    case Qt::Key_PageDown: step = page; break;
    case Qt::Key_Home: step = -count(); break;
    case Qt::Key_End: step = count(); break;
    default: return false;
  }
  if (last < 0) return true;
  // With no entry shown, a step shows the first one.
  const int to = from < 0 && std::abs(step) < count() ? 0 : std::clamp(from + step, 0, last);
  MoveTo(to);
  return true;
}

bool PortComboBox::TypeLetters(const QKeyEvent& event) {
  const QString letters = event.text();
  if (WithCommandModifier(event) || letters.isEmpty() || !letters.at(0).isPrint() ||
      letters.at(0).isSpace())
    return false;
  std::vector<std::string> entries;
  for (int i = 0; i < count(); ++i) entries.push_back(PortListEntries::NameOf(*this, i));
  const int found = typeAhead_.Type(ToCp1251(letters), entries);
  if (found >= 0) MoveTo(found);
  return true;
}

void PortComboBox::MoveTo(int index) {
  setCurrentIndex(index);
  ShowInPopup(index);
  if (picks_.Moved(index)) emit picked();
}

void PortComboBox::ShowInPopup(int index) {
  if (!PopupOpen()) return;
  const QModelIndex item = model()->index(index, modelColumn(), rootModelIndex());
  view()->setCurrentIndex(item);
  view()->scrollTo(item);
}

PortListEntries::PortListEntries(QComboBox& list) : list_(list) {}

void PortListEntries::BeginUpdate() { list_.setUpdatesEnabled(false); }

void PortListEntries::EndUpdate() { list_.setUpdatesEnabled(true); }

void PortListEntries::Clear() { list_.clear(); }

void PortListEntries::Append(const std::string& text, const std::string& description) {
  // Adding to an empty list would show the new entry.
  const int shown = list_.currentIndex();
  list_.addItem(FromCp1251(text), QByteArray::fromStdString(text));
  const int index = list_.count() - 1;
  // Plain text, which a tool tip would read as markup if it looked like it.
  const std::string tip = PortToolTip(description);
  if (!tip.empty())
    list_.setItemData(index,
                      Qt::convertFromPlainText(QString::fromStdString(tip), Qt::WhiteSpaceNoWrap),
                      Qt::ToolTipRole);
  list_.setCurrentIndex(shown);
}

std::string PortListEntries::NameOf(const QComboBox& list, int index) {
  return list.itemData(index, kNameRole).toByteArray().toStdString();
}

}  // namespace ranvel::ui
