// A failed port discovery: the error box's text and look, that it blocks
// the windows while acquisition goes on behind it, and that the list keeps
// its entries afterwards. (Which texts get a full stop is shared code, tested
// in tests/ui/forms/.)
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "ui/MainWindowHandlers.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/PortComboBox.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

// What the box showed while it was open.
struct SeenBox {
  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  Qt::WindowModality modality = Qt::NonModal;
  QString valueBehind;  // eB once the tick had updated it behind the box
  int runningAfterClickBehind = -1;
};

}  // namespace

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void failedDiscoveryIsShownAndTheProgramGoesOn();
};

void ErrorBoxTest::failedDiscoveryIsShownAndTheProgramGoesOn() {
  ui::SetApplicationTitle(ui::kApplicationTitle);
  Windows w;
  w.SetDevices({"COM3", "COM4"});
  QVERIFY(w.ShowMain());
  w.main->cbPortDropDown();  // a first list that succeeds
  w.main->cbPort->setCurrentIndex(0);
  w.main->cbPortSelect();
  w.main->bReadClick();
  QCOMPARE(Running, 1);

  w.fake.QueueQuery({0, platform::ERROR_ACCESS_DENIED, {}});
  w.fake.messages[platform::ERROR_ACCESS_DENIED] = "Отказано в доступе\r\n"_cp1251;
  w.fake.QueueRead("Bx: 1.00 By: 2.00 Bz: 3.00 B:  3.74 \r\n");

  // While the box is open: look at it, try START/STOP behind it, and close
  // it once a tick has shown the frame.
  SeenBox seen;
  QTimer watcher;
  connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (!seen.seen) {
      seen = {true,
              box->windowTitle(),
              box->text(),
              box->icon(),
              static_cast<int>(box->buttons().size()),
              box->windowModality(),
              {},
              -1};
      Click(*w.main->bRead);
      seen.runningAfterClickBehind = Running;
    }
    if (w.main->eB->text().isEmpty()) return;
    seen.valueBehind = w.main->eB->text();
    box->button(QMessageBox::Ok)->click();
  });
  watcher.start(10);
  QTimer deadline;  // a box that is never found must not hang the test
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  deadline.start(60000);

  w.main->cbPort->setFocus();
  Press(*w.main->cbPort, Qt::Key_F4);  // the operator opens the list
  w.main->cbPort->hidePopup();
  watcher.stop();

  QVERIFY(seen.seen);
  QCOMPARE(seen.title, QString::fromUtf8("Микротесламетр Ranvel V1.0"));
  QCOMPARE(seen.text, QString::fromUtf8("Отказано в доступе."));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, 1);
  QCOMPARE(seen.modality, Qt::ApplicationModal);
  QCOMPARE(seen.runningAfterClickBehind, 1);  // the window took no input
  QCOMPARE(seen.valueBehind, QStringLiteral("3.74"));

  // The list keeps its entries and the shown one; the program goes on.
  QCOMPARE(w.main->cbPort->count(), 2);
  QCOMPARE(w.main->cbPort->currentText(), QStringLiteral("COM3"));
  QCOMPARE(QString::fromStdString(PortName), QStringLiteral("COM3"));
  QVERIFY(w.main->isVisible());
  w.main->cbPortDropDown();
  QCOMPARE(w.main->cbPort->count(), 2);
  QCOMPARE(w.main->cbPort->currentIndex(), -1);
}

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
