#include "ui/qt/FieldPanels.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTransform>
#include <cmath>

namespace ranvel::ui {

namespace {

bool IsWhole(qreal value) { return value == std::round(value); }

}  // namespace

FieldPanelStyle::FieldPanelStyle(QStyle* base) : QProxyStyle(base) {}

void FieldPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  // Where the panel lands: the device's own pixels, which a widget's
  // painter may scale (a high-density screen, a grab at another ratio).
  const QTransform toDevice = painter->deviceTransform();
  const qreal ratio = toDevice.m11();
  const QRect& rect = option->rect;
  // A copy lands on the very pixels the style would have drawn only where
  // the panel begins and ends on whole pixels of the device.
  const bool copyable = element == PE_PanelLineEdit && frame != nullptr && !rect.isEmpty() &&
                        toDevice.type() <= QTransform::TxScale && ratio > 0 &&
                        toDevice.m22() == ratio && IsWhole(toDevice.dx() + rect.x() * ratio) &&
                        IsWhole(toDevice.dy() + rect.y() * ratio) &&
                        IsWhole(rect.width() * ratio) && IsWhole(rect.height() * ratio);
  if (!copyable) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }

  const QPalette& palette = option->palette;
  const Key key{rect.width(),
                rect.height(),
                ratio,
                static_cast<int>(option->state),
                palette.cacheKey(),
                static_cast<int>(palette.currentColorGroup()),
                frame->lineWidth,
                frame->midLineWidth,
                static_cast<int>(frame->features),
                static_cast<int>(option->direction)};
  auto found = panels_.find(key);
  if (found == panels_.end()) {
    if (panels_.size() >= kMostPanels) panels_.clear();
    QPixmap panel(static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio));
    panel.setDevicePixelRatio(ratio);
    panel.fill(Qt::transparent);
    QStyleOptionFrame atOrigin = *frame;
    atOrigin.rect = QRect(QPoint(0, 0), rect.size());
    QPainter onPanel(&panel);
    QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
    onPanel.end();
    found = panels_.emplace(key, panel).first;
  }
  painter->drawPixmap(rect.topLeft(), found->second);
}

QStyle& FieldPanels() {
  static QPointer<FieldPanelStyle> style;
  if (style == nullptr) {
    // A style of the application's kind of its own: a proxy owns its base.
    style = new FieldPanelStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);  // ends with the application
  }
  return *style;
}

}  // namespace ranvel::ui
