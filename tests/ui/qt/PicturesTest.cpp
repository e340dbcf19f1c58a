// The pictures of the Qt windows as they are shipped (drawn at build time,
// or taken from the style without its theme walk): each is the picture it
// stands for, at every size it is drawn at, on both windows.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/Form.h"
#include "ui/qt/PicturesOnDemand.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

QImage Drawn(const QIcon& icon, int size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The mean difference of the channels of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * a.width() * a.height());
}

// The close glyph on both windows' close buttons, at the size they draw it.
QList<QImage> CloseGlyphsShown(Windows& w) {
  QList<QImage> glyphs;
  for (QPushButton* button : {w.main->bbExit, w.inform->BitBtn1})
    glyphs.push_back(Drawn(button->icon(), button->iconSize().width()));
  return glyphs;
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void applicationIconIsTheDrawingAtEachSize_data();
  void applicationIconIsTheDrawingAtEachSize();
  void windowIconIsThePictureAsItStands();
  void closeGlyphWithoutADesktopThemeIsTheStyles_data();
  void closeGlyphWithoutADesktopThemeIsTheStyles();
  void closeGlyphOfADesktopThemeIsTheThemes();
  void picturesOnDemandAreQtsIconOfTheFiles_data();
  void picturesOnDemandAreQtsIconOfTheFiles();
};

void PicturesTest::applicationIconIsTheDrawingAtEachSize_data() {
  QTest::addColumn<int>("size");
  for (const int size : {16, 32, 64, 128}) QTest::addRow("%d", size) << size;
}

// Each size the SVG's drawing at that size. Qt's own SVG renderer, where
// it is there, draws it with edges smoothed a little otherwise (most at
// 16 pixels); another picture differs by far more (65 to 80 against the
// window icon).
void PicturesTest::applicationIconIsTheDrawingAtEachSize() {
  QFETCH(int, size);
  const QIcon icon = ui::ApplicationIcon();
  QVERIFY(icon.availableSizes().contains(QSize(size, size)));
  const QImage shipped = Drawn(icon, size);
  QCOMPARE(shipped.size(), QSize(size, size));
  const QIcon drawing(QStringLiteral(RANVEL_SOURCE_DIR "/ui/icons/ranvel.svg"));
  const QImage reference = Drawn(drawing, size);
  if (reference.isNull() || reference.size() != shipped.size())
    QFAIL("Qt cannot draw the SVG to compare with: this test needs libqt6svg6");
  const double difference = MeanDifference(shipped, reference);
  QVERIFY2(difference < (size <= 16 ? 24 : 6),
           qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void PicturesTest::windowIconIsThePictureAsItStands() {
  const QImage picture = QImage(QStringLiteral(RANVEL_SOURCE_DIR "/ui/icons/window.xpm"))
                             .convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(picture.size(), QSize(32, 32));
  Windows w;
  for (const QWidget* form : {static_cast<QWidget*>(&*w.main), static_cast<QWidget*>(&*w.inform)}) {
    QCOMPARE(Drawn(form->windowIcon(), 32), picture);
    // Carried by the form's QWindow before its system window is made, which
    // is made with that QWindow's icon (else the application's).
    QVERIFY(form->windowHandle() != nullptr);
    QCOMPARE(Drawn(form->windowHandle()->icon(), 32), picture);
  }
}

void PicturesTest::closeGlyphWithoutADesktopThemeIsTheStyles_data() {
  QTest::addColumn<QString>("theme");
  QTest::newRow("no theme") << QString();
  QTest::newRow("the fallback theme alone") << QStringLiteral("hicolor");
}

void PicturesTest::closeGlyphWithoutADesktopThemeIsTheStyles() {
  QFETCH(QString, theme);
  const QString before = QIcon::themeName();
  QIcon::setThemeName(theme);
  const QImage styles =
      Drawn(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton), 16);
  Windows w;
  const QList<QImage> shown = CloseGlyphsShown(w);
  QIcon::setThemeName(before);
  QVERIFY(!styles.isNull());
  for (const QImage& glyph : shown) QCOMPARE(glyph, styles);
}

// A desktop whose icon theme has its own "window-close": both buttons show
// the theme's picture, as the style does.
void PicturesTest::closeGlyphOfADesktopThemeIsTheThemes() {
  QTemporaryDir root;
  QVERIFY(root.isValid());
  QVERIFY(QDir(root.path()).mkpath(QStringLiteral("desk/16x16/actions")));
  QFile index(root.filePath(QStringLiteral("desk/index.theme")));
  QVERIFY(index.open(QIODevice::WriteOnly));
  index.write(
      "[Icon Theme]\nName=desk\nDirectories=16x16/actions\n\n"
      "[16x16/actions]\nSize=16\nType=Fixed\n");
  index.close();
  QImage themes(16, 16, QImage::Format_ARGB32);
  themes.fill(qRgb(0x12, 0x34, 0x56));
  QVERIFY(themes.save(root.filePath(QStringLiteral("desk/16x16/actions/window-close.png"))));

  const QStringList pathsBefore = QIcon::themeSearchPaths();
  const QString before = QIcon::themeName();
  QIcon::setThemeSearchPaths({root.path()});
  QIcon::setThemeName(QStringLiteral("desk"));
  const QImage styles =
      Drawn(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton), 16);
  Windows w;
  const QList<QImage> shown = CloseGlyphsShown(w);
  QIcon::setThemeName(before);
  QIcon::setThemeSearchPaths(pathsBefore);
  QCOMPARE(styles, themes);
  for (const QImage& glyph : shown) QCOMPARE(glyph, themes);
}

void PicturesTest::picturesOnDemandAreQtsIconOfTheFiles_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("size");
  QTest::addColumn<double>("ratio");
  for (const auto& [name, mode] : {std::pair{"normal", QIcon::Normal},
                                   {"disabled", QIcon::Disabled},
                                   {"active", QIcon::Active},
                                   {"selected", QIcon::Selected}})
    for (const int size : {12, 16, 24, 48, 200})
      for (const double ratio : {1.0, 2.0})
        QTest::addRow("%s %d at %g", name, size, ratio) << int(mode) << size << ratio;
}

// At every size asked for, in every mode, at every device pixel ratio, the
// same pictures as Qt's icon of the same files (here the application's).
void PicturesTest::picturesOnDemandAreQtsIconOfTheFiles() {
  QFETCH(int, mode);
  QFETCH(int, size);
  QFETCH(double, ratio);
  ui::PictureFiles files;
  QIcon qts;
  for (const int side : {16, 32, 64, 128}) {
    const QString file = QStringLiteral(":/ranvel/ranvel-%1.png").arg(side);
    files.emplace_back(file, QSize(side, side));
    qts.addFile(file, QSize(side, side));
  }
  ui::ApplicationIcon();  // the pictures registered
  const QIcon onDemand = ui::PicturesOnDemand(files);
  const auto m = static_cast<QIcon::Mode>(mode);
  QCOMPARE(onDemand.availableSizes(m), qts.availableSizes(m));
  QCOMPARE(onDemand.actualSize(QSize(size, size), m), qts.actualSize(QSize(size, size), m));
  const QPixmap shown = onDemand.pixmap(QSize(size, size), ratio, m);
  const QPixmap expected = qts.pixmap(QSize(size, size), ratio, m);
  QVERIFY(!expected.isNull());
  QCOMPARE(shown.devicePixelRatio(), expected.devicePixelRatio());
  QCOMPARE(shown.toImage(), expected.toImage());

  const auto paintedBy = [&](const QIcon& icon) {
    QImage painted(size * 2 * ratio, size * 2 * ratio, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    icon.paint(&painter, QRect(size / 2, size / 2, size, size), Qt::AlignCenter, m);
    return painted;
  };
  QCOMPARE(paintedBy(onDemand), paintedBy(qts));
}

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
