// The panel of a field whose text changes on every poll (the frame and the
// background behind the text), drawn once for its size and look and copied
// after that. The style draws a line edit's rounded, antialiased frame
// anew on every repaint of its text, and that outline is most of what
// repainting a value costs.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <cstddef>
#include <map>
#include <tuple>

namespace ranvel::ui {

class FieldPanelStyle final : public QProxyStyle {
 public:
  // Draws as `base` does, and owns it.
  explicit FieldPanelStyle(QStyle* base);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

 private:
  // What the panel's pixels depend on.
  using Key = std::tuple<int, int, qreal, int, qint64, int, int, int, int, int>;
  // A few sizes and looks at most: the fields of one window, enabled or
  // not, with or without the focus.
  static constexpr std::size_t kMostPanels = 16;

  mutable std::map<Key, QPixmap> panels_;
};

// The style for the fields whose text changes while the program reads,
// made with the first one and kept until the program ends. It draws as the
// application's style does.
QStyle& FieldPanels();

}  // namespace ranvel::ui
