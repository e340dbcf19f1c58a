// The program as an operator uses it, against the simulated instrument on a
// real pseudo-terminal: the real main window, the real POSIX serial layer
// and device namespace, ranvel-sim as a separate process. Every simulator
// counts what the program wrote to the instrument, which must be nothing.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "simulator/SimProcess.h"
#include "tests/support/LogicFixture.h"
#include "tests/support/TempFolder.h"
#include "ui/qt/PortComboBox.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel {
namespace {

namespace fs = std::filesystem;

const fs::path kSimulator = RANVEL_SIM_PROGRAM;
// The instrument's usual rate.
const std::string kFrameRate = "10";
constexpr int kShowsWithinMs = 5000;
constexpr int kGivesUpWithinMs = 10000;
// Readings that keep up with the instrument: 20 take a few seconds, and the
// bound leaves room for a loaded machine. While frames arrive, a poll takes
// a frame at its first attempt; a late one ("Ошибка 5" on the way) may come
// when the machine held up the instrument, a program that misses frames
// shows it for nearly every reading.
constexpr int kReadingsToSee = 20;
constexpr int kReadingsWithinMs = 60000;
constexpr int kReadingsPerLatePoll = 4;

constexpr char kFrame[] = R"(Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n)";
constexpr char kOtherFrame[] = R"(Bx:+21.500 By:-3.250 Bz:+40.125 B: 45.636 \r\n)";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Whether the four fields show one reading of the simulated field: its B is
// the magnitude of its components as written, to the last decimal.
bool OneReading(double bx, double by, double bz, double b) {
  return std::abs(std::sqrt(bx * bx + by * by + bz * bz) - b) <= 0.0015;
}

// The device is real here: release it before the state goes back to start.
void ResetProgramState() {
  ClosePort();
  testing::ResetLogicState();
}

// The text a tool tip shows for entry `index`: a tool tip takes text that
// looks like markup as rich text.
QString ToolTipShown(const QComboBox& list, int index) {
  const QString tip = list.itemData(index, Qt::ToolTipRole).toString();
  QTextDocument shown;
  if (Qt::mightBeRichText(tip))
    shown.setHtml(tip);
  else
    shown.setPlainText(tip);
  return shown.toPlainText();
}

// The line settings of `device` as the next program to open it finds them.
bool LineSettingsOf(const fs::path& device, termios& settings) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ::tcgetattr(fd, &settings) == 0;
  ::close(fd);
  return read;
}

bool SetLineSettings(const fs::path& device, const termios& settings) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool set = ::tcsetattr(fd, TCSANOW, &settings) == 0;
  ::close(fd);
  return set;
}

}  // namespace

class OperatorSession : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void readingsAreShownAndStopFreesTheDevice();
  void vanishedInstrumentEndsAcquisition();
  void noiseShowsError5AndKeepsTheLastReadings();
  void hangUpDuringAReadEndsTheProgramTheOrdinaryWay();
  void readingsFollowTheInstrument_data();
  void readingsFollowTheInstrument();

 private:
  // A simulator offered in this test's own run-time folder.
  std::unique_ptr<sim::SimProcess> StartSimulator(std::vector<std::string> args);
  // Opens the port list and clicks the entry `name`.
  bool PickPort(const QString& name);
  void ClickStartStop() { QTest::mouseClick(window_->bRead, Qt::LeftButton); }
  // Whether another program could open the device `name` now.
  bool OthersCanOpen(const std::string& name);

  std::optional<testing::TempFolder> folder_;
  platform::DeviceRoots roots_;
  std::unique_ptr<platform::PosixSerial> serial_;
  std::unique_ptr<platform::UseSerialBackend> useSerial_;
  std::unique_ptr<TfRanvel> window_;
};

void OperatorSession::init() {
  folder_.emplace();
  // No present ports: the list holds the simulators alone.
  const fs::path& base = folder_->path();
  roots_ = {base / "sys", base / "dev", base / "dosdevices"};
  fs::create_directories(roots_.sys);
  fs::create_directories(roots_.dev);
  fs::create_directory(roots_.runtime);
  fs::permissions(roots_.runtime, fs::perms::owner_all);
  serial_ = std::make_unique<platform::PosixSerial>(roots_);
  useSerial_ = std::make_unique<platform::UseSerialBackend>(*serial_);
  ResetProgramState();
  window_ = std::make_unique<TfRanvel>();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void OperatorSession::cleanup() {
  if (window_) window_->close();
  window_.reset();
  ResetProgramState();
  useSerial_.reset();
  serial_.reset();
  folder_.reset();
}

std::unique_ptr<sim::SimProcess> OperatorSession::StartSimulator(std::vector<std::string> args) {
  args.insert(args.begin(), {"--runtime-dir", roots_.runtime.string(), "--fail-on-input"});
  return std::make_unique<sim::SimProcess>(kSimulator, args);
}

bool OperatorSession::PickPort(const QString& name) {
  ui::PortComboBox* list = window_->cbPort;
  list->showPopup();
  QAbstractItemView* view = list->view();
  if (!QTest::qWaitFor([&] { return view->isVisible(); }, kShowsWithinMs)) return false;
  const int row = list->findText(name);
  if (row < 0) return false;
  // The open list ignores a button release that comes as soon as it opened
  // (the release of the click that opened it).
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  const QPoint where = view->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseMove(view->viewport(), where);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
  return QTest::qWaitFor([&] { return !view->isVisible(); }, kShowsWithinMs) &&
         list->currentText() == name;
}

bool OperatorSession::OthersCanOpen(const std::string& name) {
  platform::PosixSerial other(roots_);
  const platform::HANDLE handle = other.CreateFileA(
      ("\\\\.\\" + name).c_str(), platform::GENERIC_READ, 0, nullptr, platform::OPEN_EXISTING,
      platform::FILE_ATTRIBUTE_NORMAL, platform::NO_HANDLE);
  if (handle == platform::INVALID_HANDLE_VALUE) return false;
  other.CloseHandle(handle);
  return true;
}

void OperatorSession::readingsAreShownAndStopFreesTheDevice() {
  const auto instrument = StartSimulator({"--text", kFrame, "--rate", kFrameRate});
  QVERIFY2(instrument->started(), instrument->error().c_str());
  const QString name = QString::fromStdString(instrument->name());

  QVERIFY(PickPort(name));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  // The entry's tool tip names the simulator's terminal.
  QCOMPARE(ToolTipShown(*window_->cbPort, window_->cbPort->findText(name)),
           QString::fromStdString(fs::canonical(instrument->device()).string()));
  ClickStartStop();
  QCOMPARE(window_->bRead->text(), Text("СТОП"));

  QTRY_COMPARE_WITH_TIMEOUT(window_->eBx->text(), Text("12.34"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window_->eBy->text(), Text("-5.678"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window_->eBz->text(), Text("+0.005"), kShowsWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(window_->eB->text(), Text("13.07"), kShowsWithinMs);
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  QVERIFY(!OthersCanOpen(instrument->name()));  // held while reading

  ClickStartStop();
  QCOMPARE(window_->bRead->text(), Text("ПУСК"));
  QCOMPARE(Running, 0);
  QVERIFY(OthersCanOpen(instrument->name()));

  QCOMPARE(instrument->Stop(), 0);
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

void OperatorSession::vanishedInstrumentEndsAcquisition() {
  const auto instrument =
      StartSimulator({"--text", kOtherFrame, "--rate", kFrameRate, "--vanish-after", "5"});
  QVERIFY2(instrument->started(), instrument->error().c_str());

  QVERIFY(PickPort(QString::fromStdString(instrument->name())));
  ClickStartStop();
  QTRY_COMPARE_WITH_TIMEOUT(window_->eB->text(), Text("45.636"), kShowsWithinMs);

  QTRY_COMPARE_WITH_TIMEOUT(window_->eReady->text(), Text("Ошибка 4"), kGivesUpWithinMs);
  QCOMPARE(window_->bRead->text(), Text("ПУСК"));
  QCOMPARE(Running, 0);
  QCOMPARE(PortHandle, platform::NO_HANDLE);
  QCOMPARE(window_->eBx->text(), Text("+21.500"));  // the last readings stay

  QCOMPARE(instrument->WaitExit(std::chrono::seconds(10)), std::optional<int>(0));
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

void OperatorSession::noiseShowsError5AndKeepsTheLastReadings() {
  const auto instrument = StartSimulator({"--text", kFrame, "--rate", kFrameRate});
  // Ten chunks a second: every read brings some of it.
  const auto noise = StartSimulator({"--noise"});
  QVERIFY2(instrument->started(), instrument->error().c_str());
  QVERIFY2(noise->started(), noise->error().c_str());

  QVERIFY(PickPort(QString::fromStdString(instrument->name())));
  ClickStartStop();
  QTRY_COMPARE_WITH_TIMEOUT(window_->eB->text(), Text("13.07"), kShowsWithinMs);
  ClickStartStop();

  QVERIFY(PickPort(QString::fromStdString(noise->name())));
  ClickStartStop();
  QTRY_COMPARE_WITH_TIMEOUT(window_->eReady->text(), Text("Ошибка 5"), kGivesUpWithinMs);
  // Polls go on: a few more of them change nothing of that.
  QTest::qWait(1000);
  QCOMPARE(window_->eReady->text(), Text("Ошибка 5"));
  QCOMPARE(window_->bRead->text(), Text("СТОП"));
  QCOMPARE(Running, 1);
  QCOMPARE(window_->eBx->text(), Text("12.34"));
  QCOMPARE(window_->eBy->text(), Text("-5.678"));
  QCOMPARE(window_->eBz->text(), Text("+0.005"));
  QCOMPARE(window_->eB->text(), Text("13.07"));
  ClickStartStop();

  QCOMPARE(noise->Stop(), 0);
  QCOMPARE(instrument->Stop(), 0);
  QCOMPARE(noise->bytesReceived(), std::optional<unsigned long long>(0));
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

// The terminal that started the program closes while a read waits on a
// silent line: the program ends as by its close box, and the line is free
// and as it was before.
void OperatorSession::hangUpDuringAReadEndsTheProgramTheOrdinaryWay() {
  const auto instrument = StartSimulator({"--silence"});
  QVERIFY2(instrument->started(), instrument->error().c_str());
  termios before{};
  QVERIFY(LineSettingsOf(instrument->device(), before));
  before.c_lflag |= ICANON | ECHO;
  cfsetispeed(&before, B1200);
  cfsetospeed(&before, B1200);
  QVERIFY(SetLineSettings(instrument->device(), before));
  QVERIFY(LineSettingsOf(instrument->device(), before));

  QVERIFY(PickPort(QString::fromStdString(instrument->name())));
  ui::EndProgramWhenClosed(*window_);
  const ui::CloseOnTerminationSignals closeOnSignals(*window_);
  ClickStartStop();
  QCOMPARE(Running, 1);

  // The poll's first tick comes 100 ms into the loop; its reads wait 420 ms
  // each, so the hang-up comes in the middle of the second.
  const pthread_t uiThread = ::pthread_self();
  std::thread terminal([uiThread] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::pthread_kill(uiThread, SIGHUP);
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  deadline.start(60000);
  const int code = QApplication::exec();
  terminal.join();

  QCOMPARE(code, 0);
  QVERIFY(!window_->isVisible());
  QCOMPARE(PortHandle, platform::NO_HANDLE);
  QVERIFY(OthersCanOpen(instrument->name()));
  termios after{};
  QVERIFY(LineSettingsOf(instrument->device(), after));
  // All as it was but the echo, which stays off.
  QCOMPARE(after.c_lflag, before.c_lflag & ~tcflag_t(ECHO | ECHONL));
  QCOMPARE(after.c_iflag, before.c_iflag);
  QCOMPARE(after.c_cflag, before.c_cflag);
  QCOMPARE(cfgetispeed(&after), speed_t(B1200));
  QCOMPARE(instrument->Stop(), 0);
}

void OperatorSession::readingsFollowTheInstrument_data() {
  QTest::addColumn<QString>("rate");
  QTest::newRow("10 frames a second") << QString("10");
  // More than a 9600-baud line carries: frames back to back.
  QTest::newRow("without pauses") << QString("1000");
}

void OperatorSession::readingsFollowTheInstrument() {
  QFETCH(QString, rate);
  const auto instrument = StartSimulator({"--rate", rate.toStdString(), "--seed", "7"});
  QVERIFY2(instrument->started(), instrument->error().c_str());
  QVERIFY(PickPort(QString::fromStdString(instrument->name())));

  // B is written last of the four (each field is cleared, then given its
  // value), so when it takes a value the fields hold one poll's values.
  std::set<QString> whole;
  QStringList mixed;
  const auto watch = connect(window_->eB, &QLineEdit::textChanged, [&](const QString& b) {
    if (b.isEmpty()) return;
    const QString shown[] = {window_->eBx->text(), window_->eBy->text(), window_->eBz->text(),
                             window_->eB->text()};
    const QString reading = QStringList(std::begin(shown), std::end(shown)).join(' ');
    if (OneReading(shown[0].toDouble(), shown[1].toDouble(), shown[2].toDouble(),
                   shown[3].toDouble()))
      whole.insert(reading);
    else
      mixed.push_back(reading);
  });
  int latePolls = 0;
  const auto watchStatus = connect(window_->eReady, &QLineEdit::textChanged, [&](const QString& t) {
    if (t == Text("Ошибка 5")) ++latePolls;
  });
  ClickStartStop();
  // On the clock: a poll that blocks holds up the event loop, so counting
  // its turns would stretch the bound.
  const bool seen = QTest::qWaitFor(
      [&] { return static_cast<int>(whole.size()) >= kReadingsToSee; }, kReadingsWithinMs);
  disconnect(watch);
  disconnect(watchStatus);
  QVERIFY2(seen,
           qPrintable(QString("%1 readings in %2 ms").arg(whole.size()).arg(kReadingsWithinMs)));
  QVERIFY2(latePolls * kReadingsPerLatePoll <= static_cast<int>(whole.size()),
           qPrintable(QString("%1 polls showed \"Ошибка 5\" for %2 readings")
                          .arg(latePolls)
                          .arg(whole.size())));
  QTRY_COMPARE_WITH_TIMEOUT(window_->eReady->text(), Text("Готов ..."), kShowsWithinMs);
  if (!mixed.empty()) qWarning() << "readings of two frames:" << mixed;
  ClickStartStop();

  QCOMPARE(instrument->Stop(), 0);
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

}  // namespace ranvel

QTEST_MAIN(ranvel::OperatorSession)
#include "OperatorSessionTest.moc"
