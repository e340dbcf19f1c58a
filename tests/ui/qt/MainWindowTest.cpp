// The main window: its controls, keyboard and focus, and its handlers'
// effect on acquisition, the picked port and the device.
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "text/StatusTexts.h"
#include "ui/qt/Form.h"
#include "ui/qt/PortComboBox.h"

using namespace ranvel;
using namespace ranvel::testing;
using platform::Op;

namespace {

const QString kStart = Shown(status::kStart);
const QString kStop = Shown(status::kStop);
const QString kReady = Shown(status::kReady);

QString FocusName() {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName() : QString();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { w = std::make_unique<Windows>(); }
  void cleanup() { w.reset(); }

  void controlsStandAtTheirRectangles_data();
  void controlsStandAtTheirRectangles();
  void windowHasFixedClientAreaAndNoMaximize();
  void noCaptionIsCutOff();
  void startsIdleWithEmptyFields();

  void firstFocusIsOffThenTabOrder();
  void keyOnFocusOwner_data();
  void keyOnFocusOwner();
  void indicatorTakesNoInput();

  void startBeforeAnyPickShowsError1ThenTickGivesUp();
  void startAndStopToggleRunningAndDevice();
  void pickWhileAcquiringSwitchesPort();
  void timerPollsAndFieldsFollowTheFrame();
  void infoTwiceShowsOneWindowActivated();
  void closingInformLeavesAcquisitionAlone();

 private:
  std::unique_ptr<Windows> w;
};

void MainWindowTest::controlsStandAtTheirRectangles_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("rect");
  const auto row = [](const char* name, const char* parent, int x, int y, int width, int height) {
    QTest::newRow(name) << QString::fromLatin1(parent) << QRect(x, y, width, height);
  };
  row("gbIndicator", "fRanvel", 8, 8, 145, 137);
  row("lBx", "gbIndicator", 8, 32, 12, 13);
  row("lBy", "gbIndicator", 8, 56, 12, 13);
  row("lBz", "gbIndicator", 8, 80, 12, 13);
  row("lB", "gbIndicator", 8, 104, 7, 13);
  row("eBx", "gbIndicator", 32, 24, 57, 21);
  row("eBy", "gbIndicator", 32, 48, 57, 21);
  row("eBz", "gbIndicator", 32, 72, 57, 21);
  row("eB", "gbIndicator", 32, 96, 57, 21);
  row("lBx_01", "gbIndicator", 96, 32, 27, 13);
  row("lBy_01", "gbIndicator", 96, 56, 27, 13);
  row("lBz_01", "gbIndicator", 96, 80, 27, 13);
  row("lB_01", "gbIndicator", 96, 104, 27, 13);
  row("gbCOMport", "fRanvel", 160, 8, 89, 137);
  row("cbPort", "gbCOMport", 8, 24, 73, 21);
  row("bRead", "gbCOMport", 8, 56, 73, 25);
  row("eReady", "gbCOMport", 8, 96, 73, 21);
  row("bInfo", "fRanvel", 8, 152, 65, 25);
  row("bbExit", "fRanvel", 168, 152, 73, 25);
}

void MainWindowTest::controlsStandAtTheirRectangles() {
  QFETCH(QString, parent);
  QFETCH(QRect, rect);
  const QString name = QString::fromLatin1(QTest::currentDataTag());
  const auto* control = w->main->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  QCOMPARE(control->geometry(), rect);
}

void MainWindowTest::windowHasFixedClientAreaAndNoMaximize() {
  QCOMPARE(w->main->size(), QSize(252, 183));
  QCOMPARE(w->main->minimumSize(), w->main->maximumSize());
  const Qt::WindowFlags flags = w->main->windowFlags();
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(w->main->windowTitle(), QString::fromUtf8("Микротесламетр Ranvel V1.0"));
  QVERIFY(!w->main->windowIcon().isNull());
  QVERIFY(!w->main->bbExit->icon().isNull());
}

void MainWindowTest::noCaptionIsCutOff() {
  for (const QWidget* control : w->main->findChildren<QWidget*>())
    QVERIFY2(ui::CaptionFits(*control), qPrintable(control->objectName()));

  // With the system's faces the windows' captions may fit at the form's
  // first font anyway, so the fitting is also shown on a caption known to be
  // too wide there, measured here on its own.
  QWidget form;
  form.setFont(ui::FormFont());
  const QString caption = QString::fromUtf8("Не переустанавливается состояние порта");
  const int wide = QFontMetrics(ui::FormFont()).horizontalAdvance(caption);
  auto* label = new QLabel(caption, &form);
  label->setObjectName(QStringLiteral("lError03"));
  label->setGeometry(0, 0, wide * 9 / 10, 20);
  QVERIFY(QFontMetrics(label->font()).horizontalAdvance(caption) > label->contentsRect().width());
  const std::string cp1251 = ui::ToCp1251(caption);
  const ui::ControlDescription controls[] = {{.name = "lError03", .kind = ui::ControlKind::kLabel,
                                              .parent = nullptr, .rect = {0, 0, wide * 9 / 10, 20},
                                              .caption = cp1251}};
  const ui::FormDescription description = {
      .name = "fForm", .caption = {}, .clientWidth = wide, .clientHeight = 20,
      .minimizeBox = false, .placement = ui::Placement::kDesigned, .left = 0, .top = 0,
      .controls = controls, .firstFocus = "lError03"};
  ui::FitFont(form, description);
  QVERIFY(form.font().pointSizeF() < ui::FormFont().pointSizeF());
  QVERIFY(form.font().pointSizeF() >= 6.0);
  QCOMPARE(label->font(), form.font());
  QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(caption) <= label->contentsRect().width(),
           qPrintable(QString::number(form.font().pointSizeF())));
}

void MainWindowTest::startsIdleWithEmptyFields() {
  QVERIFY(w->ShowMain());
  QVERIFY(w->main->tTimer->isActive());
  QCOMPARE(w->main->tTimer->interval(), 100);
  for (const QLineEdit* field :
       {w->main->eBx, w->main->eBy, w->main->eBz, w->main->eB, w->main->eReady})
    QVERIFY(field->text().isEmpty());
  QCOMPARE(w->main->bRead->text(), kStart);
  QCOMPARE(w->main->cbPort->count(), 0);
  QVERIFY(w->fake.calls.empty());  // nothing is opened or listed at start
}

void MainWindowTest::firstFocusIsOffThenTabOrder() {
  QVERIFY(w->ShowMain());
  QCOMPARE(FocusName(), QStringLiteral("bbExit"));
  for (const char* next : {"bInfo", "cbPort", "bRead", "bbExit"}) {
    Press(*w->main, Qt::Key_Tab);
    QCOMPARE(FocusName(), QString::fromLatin1(next));
  }
  for (const char* previous : {"bRead", "cbPort", "bInfo", "bbExit"}) {
    Press(*w->main, Qt::Key_Backtab);
    QCOMPARE(FocusName(), QString::fromLatin1(previous));
  }
}

void MainWindowTest::keyOnFocusOwner_data() {
  QTest::addColumn<int>("tabs");  // from the first focus owner, bbExit
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("effect");
  QTest::newRow("Enter on bbExit: Off") << 0 << int(Qt::Key_Return) << "closed";
  QTest::newRow("keypad Enter on bbExit: Off") << 0 << int(Qt::Key_Enter) << "closed";
  QTest::newRow("Space on bbExit: Off") << 0 << int(Qt::Key_Space) << "closed";
  QTest::newRow("Enter on bInfo: Info") << 1 << int(Qt::Key_Return) << "info";
  QTest::newRow("Space on bInfo: Info") << 1 << int(Qt::Key_Space) << "info";
  QTest::newRow("Enter on cbPort: default START") << 2 << int(Qt::Key_Return) << "started";
  QTest::newRow("Enter on bRead: START") << 3 << int(Qt::Key_Return) << "started";
  QTest::newRow("Space on bRead: START") << 3 << int(Qt::Key_Space) << "started";
  for (int tabs = 0; tabs < 4; ++tabs)
    QTest::addRow("Escape after %d tabs: nothing", tabs) << tabs << int(Qt::Key_Escape) << "none";
}

void MainWindowTest::keyOnFocusOwner() {
  QFETCH(int, tabs);
  QFETCH(int, key);
  QFETCH(QString, effect);
  QVERIFY(w->ShowMain());
  for (int i = 0; i < tabs; ++i) Press(*w->main, Qt::Key_Tab);

  Press(*w->main, static_cast<Qt::Key>(key));

  QCOMPARE(!w->main->isVisible(), effect == "closed");
  QCOMPARE(w->inform->isVisible(), effect == "info");
  QCOMPARE(Running, effect == "started" ? 1 : 0);
  QCOMPARE(w->main->bRead->text(), effect == "started" ? kStop : kStart);
}

void MainWindowTest::indicatorTakesNoInput() {
  QVERIFY(w->ShowMain());
  QVERIFY(w->main->gbIndicator->isEnabled());  // keeps its ordinary look
  for (QLineEdit* field : {w->main->eBx, w->main->eBy, w->main->eBz, w->main->eB}) {
    QVERIFY(field->isEnabled());
    Click(*field);
    QVERIFY(!field->hasFocus());
  }
  QVERIFY(!w->main->eReady->isEnabled());
  Click(*w->main->eReady);
  QCOMPARE(FocusName(), QStringLiteral("bbExit"));
}

void MainWindowTest::startBeforeAnyPickShowsError1ThenTickGivesUp() {
  QVERIFY(w->ShowMain());
  Click(*w->main->bRead);
  QCOMPARE(Running, 1);
  QCOMPARE(w->main->bRead->text(), kStop);
  QCOMPARE(w->main->eReady->text(), Shown(status::kError1));
  const auto opens = w->fake.CallsOf(Op::CreateFileA);
  QCOMPARE(opens.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(opens[0].text), QStringLiteral("\\\\.\\"));

  // The next tick ends acquisition on the unopened device.
  QTRY_COMPARE_WITH_TIMEOUT(Running, 0, 20000);
  QCOMPARE(w->main->eReady->text(), Shown(status::kError4));
  QCOMPARE(w->main->bRead->text(), kStart);
}

void MainWindowTest::startAndStopToggleRunningAndDevice() {
  w->fake.AddDevice("COM3");
  PortName = "COM3";
  QVERIFY(w->ShowMain());

  Click(*w->main->bRead);
  QCOMPARE(Running, 1);
  QCOMPARE(w->fake.OpenHandles(), 1);
  QCOMPARE(w->main->bRead->text(), kStop);
  QCOMPARE(w->main->eReady->text(), kReady);

  Click(*w->main->bRead);
  QCOMPARE(Running, 0);
  QCOMPARE(w->fake.OpenHandles(), 0);
  QCOMPARE(PortHandle, platform::NO_HANDLE);
  QCOMPARE(w->main->bRead->text(), kStart);
  QCOMPARE(w->main->eReady->text(), kReady);  // the status stays on screen
}

void MainWindowTest::pickWhileAcquiringSwitchesPort() {
  w->SetDevices({"COM3", "COM4"});
  QVERIFY(w->ShowMain());
  w->main->cbPortDropDown();
  w->main->cbPort->setCurrentIndex(0);
  w->main->cbPortSelect();
  Click(*w->main->bRead);
  QCOMPARE(Running, 1);

  w->main->cbPort->setCurrentIndex(1);
  w->main->cbPortSelect();

  QCOMPARE(QString::fromStdString(PortName), QStringLiteral("COM4"));
  QCOMPARE(Running, 1);
  QCOMPARE(w->main->bRead->text(), kStop);
  QCOMPARE(w->fake.OpenHandles(), 1);
  QCOMPARE(QString::fromStdString(w->fake.CallsOf(Op::CreateFileA).back().text),
           QStringLiteral("\\\\.\\COM4"));
}

void MainWindowTest::timerPollsAndFieldsFollowTheFrame() {
  w->fake.AddDevice("COM3");
  PortName = "COM3";
  w->fake.QueueRead("Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n");
  QVERIFY(w->ShowMain());
  Click(*w->main->bRead);

  QTRY_COMPARE_WITH_TIMEOUT(w->main->eB->text(), QStringLiteral("13.07"), 20000);
  QCOMPARE(w->main->eBx->text(), QStringLiteral("12.34"));
  QCOMPARE(w->main->eBy->text(), QStringLiteral("-5.678"));
  QCOMPARE(w->main->eBz->text(), QStringLiteral("+0.005"));
  QVERIFY(!w->fake.CallsOf(Op::PurgeComm).empty());
}

void MainWindowTest::infoTwiceShowsOneWindowActivated() {
  QVERIFY(w->ShowMain());
  Click(*w->main->bInfo);
  QVERIFY(QTest::qWaitForWindowActive(&*w->inform));
  w->main->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&*w->main));
  Click(*w->main->bInfo);
  // Activation takes a turn or two of the event loop; a click that leaves
  // the window behind fails here in seconds (QTRY_ would wait twice as long
  // again before it reports).
  QVERIFY(QTest::qWaitFor([&] { return w->inform->isActiveWindow(); }, 3000));
  int informWindows = 0;
  for (const QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<const TfInform*>(window) != nullptr) ++informWindows;
  QCOMPARE(informWindows, 1);
  QVERIFY(!w->inform->isModal());
  QCOMPARE(w->inform->windowModality(), Qt::NonModal);
}

void MainWindowTest::closingInformLeavesAcquisitionAlone() {
  w->fake.AddDevice("COM3");
  PortName = "COM3";
  QVERIFY(w->ShowMain());
  // A tick on the silent device would end acquisition by itself, sooner or
  // later by the machine's load; without ticks only the windows act here.
  w->main->tTimer->stop();
  Click(*w->main->bRead);
  Click(*w->main->bInfo);
  QVERIFY(QTest::qWaitForWindowActive(&*w->inform));

  Click(*w->inform->BitBtn1);

  QVERIFY(!w->inform->isVisible());
  QVERIFY(w->main->isVisible());
  QCOMPARE(Running, 1);
  QCOMPARE(w->fake.OpenHandles(), 1);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
