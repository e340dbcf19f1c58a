// The value fields' panels, drawn once and copied: a copied panel is the
// style's own drawing, pixel for pixel, in every look and at every pixel
// ratio, a change of look is drawn afresh, and a run of new texts draws the
// panel once.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <memory>

#include "ui/qt/FieldPanels.h"

using namespace ranvel::ui;

namespace {

// The application's style, counting the line-edit panels it draws.
class CountingStyle final : public QProxyStyle {
 public:
  CountingStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) ++panels;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  mutable int panels = 0;
};

// A read-only field as the main window has them, on a window of its own.
std::unique_ptr<QLineEdit> Field(QStyle* style) {
  auto field = std::make_unique<QLineEdit>(QStringLiteral("-1234.5"));
  field->setReadOnly(true);
  field->setGeometry(0, 0, 65, 21);
  if (style != nullptr) field->setStyle(style);
  return field;
}

// What `field` draws onto an image of `ratio` device pixels per pixel.
QImage Drawn(QLineEdit& field, qreal ratio) {
  QImage image((field.size() * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  field.render(&image);
  return image;
}

using Change = std::function<void(QLineEdit&)>;

}  // namespace

class FieldPanelsTest : public QObject {
  Q_OBJECT

 private slots:
  void aCopiedPanelIsTheStylesDrawing_data();
  void aCopiedPanelIsTheStylesDrawing();
  void aRunOfTextsDrawsThePanelOnce_data();
  void aRunOfTextsDrawsThePanelOnce();
};

void FieldPanelsTest::aCopiedPanelIsTheStylesDrawing_data() {
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<Change>("change");
  const Change none = [](QLineEdit&) {};
  const Change disable = [](QLineEdit& f) { f.setEnabled(false); };
  const Change wider = [](QLineEdit& f) { f.resize(80, 21); };
  const Change taller = [](QLineEdit& f) { f.resize(65, 25); };
  // The focus changes the frame's colour alone.
  const Change focus = [](QLineEdit& f) {
    f.show();
    f.activateWindow();
    f.setFocus();
    QTRY_VERIFY(f.hasFocus());
  };
  const Change recolour = [](QLineEdit& f) {
    QPalette palette = f.palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 200));
    f.setPalette(palette);
  };
  const Change editable = [](QLineEdit& f) { f.setReadOnly(false); };
  for (const qreal ratio : {1.0, 2.0}) {
    const QByteArray at = " at " + QByteArray::number(ratio);
    QTest::newRow("as made" + at) << ratio << none;
    QTest::newRow("disabled" + at) << ratio << disable;
    QTest::newRow("wider" + at) << ratio << wider;
    QTest::newRow("taller" + at) << ratio << taller;
    QTest::newRow("focused" + at) << ratio << focus;
    QTest::newRow("another base colour" + at) << ratio << recolour;
    QTest::newRow("editable" + at) << ratio << editable;
  }
  QTest::newRow("at 1.5, not copied") << 1.5 << none;
}

// Each row draws the field first as made, then changed: a panel copied from
// before the change would show through. Each field is drawn right after its
// change, while it still has the focus that a change may have given it.
void FieldPanelsTest::aCopiedPanelIsTheStylesDrawing() {
  QFETCH(qreal, ratio);
  QFETCH(Change, change);
  FieldPanelStyle copying(QStyleFactory::create(QApplication::style()->name()));
  const auto copied = Field(&copying);
  const auto drawn = Field(nullptr);
  Drawn(*copied, ratio);
  change(*copied);
  const QImage copy = Drawn(*copied, ratio);
  change(*drawn);
  QCOMPARE(copy, Drawn(*drawn, ratio));
}

void FieldPanelsTest::aRunOfTextsDrawsThePanelOnce_data() {
  QTest::addColumn<qreal>("ratio");
  QTest::newRow("at 1") << 1.0;
  QTest::newRow("at 2") << 2.0;
}

void FieldPanelsTest::aRunOfTextsDrawsThePanelOnce() {
  QFETCH(qreal, ratio);
  auto* counting = new CountingStyle;
  FieldPanelStyle copying(counting);
  const auto field = Field(&copying);
  for (const char* text : {"1.5", "-22.75", "+0.001", "3E-5", "1.5"}) {
    field->setText(QString::fromLatin1(text));
    Drawn(*field, ratio);
  }
  QCOMPARE(counting->panels, 1);
}

QTEST_MAIN(FieldPanelsTest)
#include "FieldPanelsTest.moc"
