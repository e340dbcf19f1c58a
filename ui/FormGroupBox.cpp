#include "ui/FormGroupBox.h"

#include <QStylePainter>

namespace ranvel::ui {

void FormGroupBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  const QFontMetrics metrics = fontMetrics();

  // An etched line in the palette's colours; the style's own group frame
  // would keep its distance below the caption.
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));

  if (title().isEmpty()) return;
  const QRect caption(kTitleLeft - kTitleGap, 0, metrics.horizontalAdvance(title()) + 2 * kTitleGap,
                      metrics.height());
  painter.fillRect(caption, palette().brush(backgroundRole()));
  painter.drawItemText(caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                       QPalette::WindowText);
}

}  // namespace ranvel::ui
