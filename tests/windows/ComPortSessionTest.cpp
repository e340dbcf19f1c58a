// The Windows program as an operator uses it, on Windows serial ports that
// are real to it: Wine maps two COM names to pseudo-terminals on which the
// simulated instrument runs (tests/windows/wine-tests.sh sets them up), one
// sending frames, one silent. The real windows, the Win32 serial backend,
// the system's port list and the message loop of the program's entry.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/support/LogicFixture.h"
#include "ui/ErrorBox.h"
#include "ui/Form.h"
#include "ui/Inform.h"
#include "ui/PortComboBox.h"
#include "ui/ProgramEnd.h"
#include "ui/Ranvel_1.h"

namespace ranvel {
namespace {

// Generous bounds for a loaded machine: the frames come twice a second.
constexpr int kShowsWithinMs = 15000;
constexpr int kGivesUpWithinMs = 20000;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString PortFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? QString::fromLatin1(value) : QString();
}

}  // namespace

class ComPortSession : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void readingsStopSilenceAndOff();

 private:
  // Opens the port list, as the operator does, and clicks the entry `name`.
  bool PickPort(TfRanvel& window, const QString& name);

  QString framesPort_;
  QString silentPort_;
};

void ComPortSession::initTestCase() {
  framesPort_ = PortFromEnvironment("RANVEL_E2E_FRAMES_PORT");
  silentPort_ = PortFromEnvironment("RANVEL_E2E_SILENT_PORT");
  QVERIFY2(!framesPort_.isEmpty() && !silentPort_.isEmpty(),
           "RANVEL_E2E_FRAMES_PORT and RANVEL_E2E_SILENT_PORT name the COM ports of the "
           "simulated instrument (tests/windows/wine-tests.sh sets them)");
  testing::ResetLogicState();
}

bool ComPortSession::PickPort(TfRanvel& window, const QString& name) {
  ui::PortComboBox* list = window.cbPort;
  list->showPopup();
  QAbstractItemView* view = list->view();
  if (!QTest::qWaitFor([&] { return view->isVisible(); }, kShowsWithinMs)) return false;
  const int row = list->findText(name);
  if (row < 0) {
    qWarning("the port list lacks %s", qPrintable(name));
    return false;
  }
  // The open list ignores a button release that comes as soon as it opened.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  const QPoint where = view->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseMove(view->viewport(), where);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
  return QTest::qWaitFor([&] { return !view->isVisible(); }, kShowsWithinMs) &&
         list->currentText() == name;
}

void ComPortSession::readingsStopSilenceAndOff() {
  // As the program's entry makes them.
  ui::SetApplicationTitle(ui::kApplicationTitle);
  ui::FormObject<TfRanvel> window(fRanvel);
  ui::FormObject<TfInform> informationWindow(fInform);
  ui::EndProgramWhenClosed(*window);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(&*window));

  QVERIFY(PickPort(*window, framesPort_));
  QCOMPARE(window->eReady->text(), Text("Готов ..."));
  QTest::mouseClick(window->bRead, Qt::LeftButton);
  QCOMPARE(window->bRead->text(), Text("СТОП"));
  QTRY_COMPARE_WITH_TIMEOUT(window->eBx->text(), Text("12.34"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window->eBy->text(), Text("-5.678"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window->eBz->text(), Text("+0.005"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window->eB->text(), Text("13.07"), kShowsWithinMs);
  QCOMPARE(window->eReady->text(), Text("Готов ..."));

  QTest::mouseClick(window->bRead, Qt::LeftButton);
  QCOMPARE(window->bRead->text(), Text("ПУСК"));
  QCOMPARE(PortHandle, platform::NO_HANDLE);

  // A port that opens but on which nothing comes.
  QVERIFY(PickPort(*window, silentPort_));
  QCOMPARE(window->eReady->text(), Text("Готов ..."));
  QTest::mouseClick(window->bRead, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(window->eReady->text(), Text("Ошибка 4"), kGivesUpWithinMs);
  QCOMPARE(window->bRead->text(), Text("ПУСК"));
  QCOMPARE(window->eBx->text(), Text("12.34"));  // the last readings stay on show

  // Off, inside the message loop as the entry runs it.
  QTimer::singleShot(0, [&] { QTest::mouseClick(window->bbExit, Qt::LeftButton); });
  QTimer deadline;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  deadline.start(60000);
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!window->isVisible());
  QCOMPARE(PortHandle, platform::NO_HANDLE);
}

}  // namespace ranvel

QTEST_MAIN(ranvel::ComPortSession)
#include "ComPortSessionTest.moc"
