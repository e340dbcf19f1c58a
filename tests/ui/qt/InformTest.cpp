// The information window in Qt: what only its widgets show (the window
// contract, tests/ui/contract/, holds what both front ends do alike): its
// icon is the main window's, and its captions are fitted to their
// controls.
#include <QImage>
#include <QTest>
#include <memory>

#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/Form.h"

using namespace ranvel;
using namespace ranvel::testing;

class InformTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { w = std::make_unique<Windows>(); }
  void cleanup() { w.reset(); }

  void iconIsTheMainWindows();
  void noCaptionIsCutOff();

 private:
  std::unique_ptr<Windows> w;
};

void InformTest::iconIsTheMainWindows() {
  const QImage icon = w->inform->windowIcon().pixmap(32).toImage();
  QVERIFY(!icon.isNull());
  QCOMPARE(icon, w->main->windowIcon().pixmap(32).toImage());
}

void InformTest::noCaptionIsCutOff() {
  for (const QWidget* control : w->inform->findChildren<QWidget*>())
    QVERIFY2(ui::CaptionFits(*control), qPrintable(control->objectName()));
}

QTEST_MAIN(InformTest)
#include "InformTest.moc"
