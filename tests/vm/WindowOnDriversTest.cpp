// The program as an operator uses it, in the test guest, on the kernel's
// own serial drivers: the real main window and serial layer over the real
// /sys and /dev, and ranvel-sim sending at line speed on the far end of a
// UART pair and of a USB serial adapter, which the host pulls while the
// program reads and plugs back.
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>

#include "acquisition/FrameReader.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "simulator/SimProcess.h"
#include "tests/support/LogicFixture.h"
#include "tests/vm/GuestMachine.h"
#include "ui/qt/PortComboBox.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel {
namespace {

namespace fs = std::filesystem;
using testing::kUartLine;
using testing::kUsbLine;

const fs::path kSimulator = RANVEL_SIM_PROGRAM;
// Two frames a second: each poll's read ends in the pause after a frame.
const std::string kFrameRate = "2";
// Generous: the guest is emulated, on a host that may be busy.
constexpr int kShowsWithinMs = 20000;
constexpr int kGivesUpWithinMs = 30000;
// The idle window costs a few per cent of an emulated core (0.2 % of a real
// one); a read loop left spinning on the dead port would take all of it.
constexpr double kIdleCpuShare = 0.30;

constexpr char kFrame[] = R"(Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n)";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

void ResetProgramState() {
  ClosePort();
  testing::ResetLogicState();
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a tool tip shows: rich text as rendered, plain text as it stands.
QString ShownToolTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

}  // namespace

class WindowOnDrivers : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void thePortListOffersTheRealPorts();
  void readsTheInstrumentOnAUart();
  void readsThroughAUsbAdapterThatIsPulledAndPluggedBack();
  void readingsFollowTheInstrument_data();
  void readingsFollowTheInstrument();

 private:
  std::unique_ptr<sim::SimProcess> StartSimulator(const fs::path& device, const char* frame);
  // Opens the port list and gives its entries; it stays open.
  QStringList OpenList();
  // Opens the port list and clicks the entry `name`.
  bool PickPort(const QString& name);
  void ClickStartStop() { QTest::mouseClick(window_->bRead, Qt::LeftButton); }
  bool ShowsReadings(const char* bx, const char* by, const char* bz, const char* b);
  // Whether another program could open the device `name` now.
  static bool OthersCanOpen(const std::string& name);

  std::unique_ptr<TfRanvel> window_;
};

void WindowOnDrivers::init() {
  QVERIFY(testing::WaitForDevice(kUsbLine.device, true));
  ResetProgramState();
  window_ = std::make_unique<TfRanvel>();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowOnDrivers::cleanup() {
  if (window_) window_->close();
  window_.reset();
  ResetProgramState();
  if (!fs::exists(kUsbLine.device)) {
    QCOMPARE(testing::AskHost("plug"), std::string());
    QVERIFY(testing::WaitForDevice(kUsbLine.device, true));
  }
}

std::unique_ptr<sim::SimProcess> WindowOnDrivers::StartSimulator(const fs::path& device,
                                                                 const char* frame) {
  return std::make_unique<sim::SimProcess>(
      kSimulator, std::vector<std::string>{"--device", device.string(), "--text", frame, "--rate",
                                           kFrameRate, "--fail-on-input"});
}

QStringList WindowOnDrivers::OpenList() {
  ui::PortComboBox* list = window_->cbPort;
  list->showPopup();
  QStringList names;
  if (!QTest::qWaitFor([&] { return list->view()->isVisible(); }, kShowsWithinMs)) return names;
  for (int row = 0; row < list->count(); ++row) names << list->itemText(row);
  return names;
}

bool WindowOnDrivers::PickPort(const QString& name) {
  ui::PortComboBox* list = window_->cbPort;
  OpenList();
  QAbstractItemView* view = list->view();
  const int row = list->findText(name);
  if (!view->isVisible() || row < 0) return false;
  // The open list ignores a button release that comes as soon as it opened.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  const QPoint where = view->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseMove(view->viewport(), where);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
  return QTest::qWaitFor([&] { return !view->isVisible(); }, kShowsWithinMs) &&
         list->currentText() == name;
}

bool WindowOnDrivers::ShowsReadings(const char* bx, const char* by, const char* bz,
                                    const char* b) {
  return QTest::qWaitFor(
      [&] {
        return window_->eBx->text() == Text(bx) && window_->eBy->text() == Text(by) &&
               window_->eBz->text() == Text(bz) && window_->eB->text() == Text(b);
      },
      kShowsWithinMs);
}

bool WindowOnDrivers::OthersCanOpen(const std::string& name) {
  platform::PosixSerial other(platform::DefaultDeviceRoots());
  const platform::HANDLE handle = other.CreateFileA(
      ("\\\\.\\" + name).c_str(), platform::GENERIC_READ, 0, nullptr, platform::OPEN_EXISTING,
      platform::FILE_ATTRIBUTE_NORMAL, platform::NO_HANDLE);
  if (handle == platform::INVALID_HANDLE_VALUE) return false;
  other.CloseHandle(handle);
  return true;
}

void WindowOnDrivers::thePortListOffersTheRealPorts() {
  const QStringList names = OpenList();
  QCOMPARE(names, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM33"}));
  ui::PortComboBox* list = window_->cbPort;
  // The adapter's own strings, shown as the text they are.
  QCOMPARE(ShownToolTip(list->itemData(4, Qt::ToolTipRole).toString()),
           Text("/dev/ttyUSB0 — QEMU USB SERIAL (QEMU)"));
  QCOMPARE(ShownToolTip(list->itemData(1, Qt::ToolTipRole).toString()), Text("/dev/ttyS1"));
  list->hidePopup();
}

void WindowOnDrivers::readsTheInstrumentOnAUart() {
  QVERIFY(PickPort(kUartLine.name));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  const auto instrument = StartSimulator(kUartLine.farEnd, kFrame);
  QVERIFY2(instrument->started(), instrument->error().c_str());
  ClickStartStop();
  QCOMPARE(window_->bRead->text(), Text("СТОП"));
  QVERIFY(ShowsReadings("12.34", "-5.678", "+0.005", "13.07"));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  QVERIFY(!OthersCanOpen(kUartLine.name));

  ClickStartStop();
  QCOMPARE(window_->bRead->text(), Text("ПУСК"));
  QVERIFY(OthersCanOpen(kUartLine.name));
  QVERIFY2(instrument->Stop() == 0, instrument->errorOutput().c_str());
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

// The instrument sends two frames by turns; the adapter between it and the
// program is pulled while the program reads, and plugged back.
//
// Each instrument starts once the program has opened its port: a port comes
// with the driver's default settings, echo on (a USB adapter whenever it is
// plugged in), until the program makes it raw, and what arrived in that
// moment the kernel would echo to the instrument.
void WindowOnDrivers::readsThroughAUsbAdapterThatIsPulledAndPluggedBack() {
  const fs::path frames = fs::temp_directory_path() / "ranvel-vm-frames.txt";
  {
    std::ofstream out(frames, std::ios::binary);
    out << "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n"
        << "Bx:+21.500 By:-3.250 Bz:+40.125 B: 45.636 \r\n";
  }
  const std::vector<std::string> args{"--device", kUsbLine.farEnd.string(), "--file",
                                      frames.string(), "--rate", kFrameRate, "--fail-on-input"};
  QVERIFY(PickPort(kUsbLine.name));
  auto instrument = std::make_unique<sim::SimProcess>(kSimulator, args);
  QVERIFY2(instrument->started(), instrument->error().c_str());
  ClickStartStop();
  QVERIFY(ShowsReadings("12.34", "-5.678", "+0.005", "13.07"));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));

  // Pulled while the window polls it.
  auto pulled = std::async(std::launch::async, [] { return testing::AskHost("unplug"); });
  QTRY_COMPARE_WITH_TIMEOUT(window_->eReady->text(), Text("Ошибка 4"), kGivesUpWithinMs);
  QCOMPARE(pulled.get(), std::string());
  QCOMPARE(window_->bRead->text(), Text("ПУСК"));
  QCOMPARE(Running, 0);
  QCOMPARE(PortHandle, platform::NO_HANDLE);
  const QString kept = window_->eB->text();
  QVERIFY(kept == Text("13.07") || kept == Text("45.636"));  // the last readings stay

  // Nothing left spinning: the window idles, and answers.
  const double before = CpuSeconds();
  QTest::qWait(5000);
  const double share = (CpuSeconds() - before) / 5.0;
  qInfo("CPU in the 5 s after the adapter was pulled: %.2f %% of a core", share * 100);
  QVERIFY2(share < kIdleCpuShare, qPrintable(QString("%1 % of a core").arg(share * 100)));
  QCOMPARE(window_->eB->text(), kept);
  QVERIFY(testing::WaitForDevice(kUsbLine.device, false));
  QCOMPARE(OpenList(), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
  window_->cbPort->hidePopup();
  QVERIFY2(instrument->Stop() == 0, instrument->errorOutput().c_str());
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));

  // Plugged back: offered again, and read, both frames.
  QCOMPARE(testing::AskHost("plug"), std::string());
  QVERIFY(testing::WaitForDevice(kUsbLine.device, true));
  QVERIFY(PickPort(kUsbLine.name));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  instrument = std::make_unique<sim::SimProcess>(kSimulator, args);
  QVERIFY2(instrument->started(), instrument->error().c_str());
  ClickStartStop();
  QVERIFY(ShowsReadings("+21.500", "-3.250", "+40.125", "45.636"));
  QVERIFY(ShowsReadings("12.34", "-5.678", "+0.005", "13.07"));
  QCOMPARE(window_->eReady->text(), Text("Готов ..."));
  QVERIFY2(instrument->Stop() == 0, instrument->errorOutput().c_str());
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
  ClickStartStop();
  fs::remove(frames);
}

// At the instrument's usual rate the bytes come in bursts, not one by one
// as from a pty: from the UART's FIFO, and from the adapter's chip at its
// latency timer. Polls still take a frame at their first attempt; a program
// that misses frames shows "Ошибка 5" on the way to nearly every reading.
void WindowOnDrivers::readingsFollowTheInstrument_data() {
  QTest::addColumn<int>("line");
  QTest::newRow("UART") << 0;
  QTest::newRow("USB adapter") << 1;
}

void WindowOnDrivers::readingsFollowTheInstrument() {
  QFETCH(int, line);
  const testing::GuestLine& guestLine = line == 0 ? kUartLine : kUsbLine;
  QVERIFY(PickPort(guestLine.name));
  const auto instrument = std::make_unique<sim::SimProcess>(
      kSimulator, std::vector<std::string>{"--device", guestLine.farEnd.string(), "--rate", "10",
                                           "--seed", "7", "--fail-on-input"});
  QVERIFY2(instrument->started(), instrument->error().c_str());
  std::set<QString> readings;
  const auto watch = connect(window_->eB, &QLineEdit::textChanged, [&](const QString& b) {
    if (!b.isEmpty()) readings.insert(window_->eBx->text() + ' ' + b);
  });
  int latePolls = 0;
  const auto watchStatus = connect(window_->eReady, &QLineEdit::textChanged, [&](const QString& t) {
    if (t == Text("Ошибка 5")) ++latePolls;
  });
  ClickStartStop();
  const bool seen = QTest::qWaitFor([&] { return readings.size() >= 20; }, 60000);
  disconnect(watch);
  disconnect(watchStatus);
  ClickStartStop();
  qInfo("%d readings, %d polls with \"Ошибка 5\"", int(readings.size()), latePolls);
  QVERIFY2(seen, qPrintable(QString("%1 readings in 60 s").arg(readings.size())));
  QVERIFY2(latePolls * 4 <= static_cast<int>(readings.size()),
           qPrintable(QString("%1 late polls for %2 readings").arg(latePolls).arg(readings.size())));
  QVERIFY2(instrument->Stop() == 0, instrument->errorOutput().c_str());
  QCOMPARE(instrument->bytesReceived(), std::optional<unsigned long long>(0));
}

}  // namespace ranvel

QTEST_MAIN(ranvel::WindowOnDrivers)
#include "WindowOnDriversTest.moc"
