// How the program ends on the system's signals: SIGTERM, SIGINT and SIGHUP
// close the main window, with the information window open or hidden, which
// ends the message loop with 0 and releases the device, as Off and the
// close box do (tests/ui/contract/).
#include <signal.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/ProgramEnd.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

// Runs the message loop as the entry does, starts `end` inside it, and
// gives the loop's exit code (-1 if the loop did not end by itself).
int RunUntilEnd(const std::function<void()>& end) {
  QTimer::singleShot(0, end);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  deadline.start(60000);
  return QApplication::exec();
}

}  // namespace

class ProgramEndTest : public QObject {
  Q_OBJECT

 private slots:
  void terminationSignalEndsTheProgram_data();
  void terminationSignalEndsTheProgram();
  void quitSignalKeepsItsDefault();
};

void ProgramEndTest::terminationSignalEndsTheProgram_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("informShown");
  for (const char* how : {"SIGTERM", "SIGINT", "SIGHUP"}) {
    QTest::addRow("%s, information window hidden", how) << QString::fromLatin1(how) << false;
    QTest::addRow("%s, information window open", how) << QString::fromLatin1(how) << true;
  }
}

void ProgramEndTest::terminationSignalEndsTheProgram() {
  QFETCH(QString, how);
  QFETCH(bool, informShown);
  Windows w;
  w.fake.AddDevice("COM3");
  PortName = "COM3";
  OpenPort();
  Running = 1;
  QVERIFY(w.ShowMain());
  if (informShown) {
    w.inform->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*w.inform));
  }
  ui::EndProgramWhenClosed(*w.main);
  const ui::CloseOnTerminationSignals closeOnSignals(*w.main);

  const int code = RunUntilEnd([&] {
    if (how == "SIGTERM") std::raise(SIGTERM);
    if (how == "SIGINT") std::raise(SIGINT);
    if (how == "SIGHUP") std::raise(SIGHUP);
  });

  QCOMPARE(code, 0);
  QVERIFY(!w.main->isVisible());
  QCOMPARE(w.fake.OpenHandles(), 0);
  QCOMPARE(PortHandle, platform::NO_HANDLE);
}

// SIGQUIT is for a core to debug with, not for an ordinary end: it is left
// as it was (the test framework has its own handler there).
void ProgramEndTest::quitSignalKeepsItsDefault() {
  struct sigaction before {};
  QCOMPARE(sigaction(SIGQUIT, nullptr, &before), 0);
  Windows w;
  const ui::CloseOnTerminationSignals closeOnSignals(*w.main);
  struct sigaction now {};
  QCOMPARE(sigaction(SIGQUIT, nullptr, &now), 0);
  QVERIFY(now.sa_handler == before.sa_handler);
}

QTEST_MAIN(ProgramEndTest)
#include "ProgramEndTest.moc"
