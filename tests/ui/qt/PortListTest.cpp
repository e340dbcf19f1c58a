// The port list: rebuilt just before it opens, and every change of the
// shown entry by the operator (a click, arrow keys with the list open or
// closed, type-ahead) is a pick that reopens the connection on that port.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <chrono>
#include <memory>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "text/StatusTexts.h"
#include "ui/qt/PortComboBox.h"

using namespace ranvel;
using namespace ranvel::testing;
using platform::Op;
using namespace std::chrono_literals;

namespace {

QStringList Entries(const QComboBox& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
  return entries;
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

// A clock that moves only when told to.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ui::TypeAhead::Clock Get() {
    return [this] { return now; };
  }
};

}  // namespace

class PortListTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup() { w.reset(); }

  void dropDownRebuildsListAndShowsNoEntry();
  void dismissingListKeepsPickAndDevice();
  void clickOnEntryPicksIt();
  void arrowKeysWithListClosedPickEachStep();
  void arrowKeysWithListOpenPickEachStep();
  void otherMovingKeysWithListClosedPickEachStep();
  void typeAheadTakesFirstMatch_data();
  void typeAheadTakesFirstMatch();
  void openListShowsEightRowsOf13PixelsAndScrolls();
  void entriesCarryDeviceDescriptionsAndKeepTheirNames();

 private:
  ui::PortComboBox& List() { return *w->main->cbPort; }
  QAbstractItemView& View() { return *List().view(); }
  // Opens the list as the operator does, by the keyboard.
  void OpenList() {
    List().setFocus();
    QTest::keyClick(w->main->windowHandle(), Qt::Key_F4);
    QTRY_VERIFY(View().isVisible());
  }
  int Opens() const { return static_cast<int>(w->fake.CallsOf(Op::CreateFileA).size()); }
  QString Picked() const { return QString::fromStdString(PortName); }

  std::unique_ptr<Windows> w;
  ManualClock clock;
};

void PortListTest::init() {
  w = std::make_unique<Windows>();
  w->SetDevices({"COM3", "LPT1", "COM4", "COM10"});
  w->main->cbPort->SetClock(clock.Get());
  QVERIFY(w->ShowMain());
}

void PortListTest::dropDownRebuildsListAndShowsNoEntry() {
  OpenList();
  QCOMPARE(Entries(List()), (QStringList{"COM3", "COM4", "COM10"}));
  QCOMPARE(List().currentIndex(), -1);
  QCOMPARE(Opens(), 0);  // opening the list picks nothing

  // The next drop-down lists the system's names as they are then, those
  // that begin with "COM" (CON does not, COMX does).
  Press(List(), Qt::Key_Escape);
  w->SetDevices({"CON", "COMX", "COM7", "CO", "com8"});
  OpenList();
  QCOMPARE(Entries(List()), (QStringList{"COMX", "COM7"}));

  // Each entry's tool tip is the description discovery handed with it.
  Press(List(), Qt::Key_Escape);
  w->fake.descriptions = {{"COMX", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"}};
  OpenList();
  QCOMPARE(ToolTipShown(List(), 0),
           QString::fromUtf8("/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"));
  QVERIFY(!List().itemData(1, Qt::ToolTipRole).isValid());
}

void PortListTest::dismissingListKeepsPickAndDevice() {
  OpenList();
  Press(List(), Qt::Key_Down);
  Press(List(), Qt::Key_Return);
  QCOMPARE(Picked(), QStringLiteral("COM3"));
  QCOMPARE(Running, 0);  // Enter in the open list is not START
  const platform::HANDLE handle = PortHandle;

  OpenList();
  Press(List(), Qt::Key_Escape);

  QVERIFY(!View().isVisible());
  QCOMPARE(List().currentIndex(), -1);
  QCOMPARE(Picked(), QStringLiteral("COM3"));
  QCOMPARE(PortHandle, handle);
  QCOMPARE(w->fake.OpenHandles(), 1);
}

void PortListTest::clickOnEntryPicksIt() {
  OpenList();
  QWidget* popup = View().window();
  const QRect entry = View().visualRect(List().model()->index(1, 0));
  const QPoint at = View().viewport()->mapTo(popup, entry.center());
  QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);

  QTRY_VERIFY(!View().isVisible());
  QCOMPARE(List().currentText(), QStringLiteral("COM4"));
  QCOMPARE(Picked(), QStringLiteral("COM4"));
  QCOMPARE(Opens(), 1);
  QCOMPARE(w->fake.OpenHandles(), 1);
  QCOMPARE(w->main->eReady->text(), Shown(status::kReady));
}

void PortListTest::arrowKeysWithListClosedPickEachStep() {
  OpenList();
  Press(List(), Qt::Key_Escape);
  QVERIFY(!View().isVisible());

  const struct {
    Qt::Key key;
    const char* shown;
    int opens;
  } steps[] = {
      {Qt::Key_Down, "COM3", 1},  {Qt::Key_Down, "COM4", 2}, {Qt::Key_Down, "COM10", 3},
      {Qt::Key_Down, "COM10", 3},  // the last entry: nothing changes, no pick
      {Qt::Key_Up, "COM4", 4},    {Qt::Key_Home, "COM3", 5},
  };
  for (const auto& step : steps) {
    Press(List(), step.key);
    QCOMPARE(List().currentText(), QString::fromLatin1(step.shown));
    QCOMPARE(Picked(), QString::fromLatin1(step.shown));
    QCOMPARE(Opens(), step.opens);
    QCOMPARE(w->fake.OpenHandles(), 1);  // each pick closed the one before
  }
  QVERIFY(!View().isVisible());
}

// As a native drop-down list moves with its list closed: Left and Right as
// Up and Down, a page of seven entries, the ends; with no entry shown, End
// shows the last.
void PortListTest::otherMovingKeysWithListClosedPickEachStep() {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("COM" + std::to_string(i));
  w->SetDevices(twelve);
  OpenList();
  Press(List(), Qt::Key_Escape);
  QCOMPARE(List().currentIndex(), -1);

  const struct {
    Qt::Key key;
    const char* shown;
    int opens;
  } steps[] = {
      {Qt::Key_End, "COM12", 1},      {Qt::Key_End, "COM12", 1},  // at the end: no pick
      {Qt::Key_Home, "COM1", 2},      {Qt::Key_Home, "COM1", 2},   {Qt::Key_Right, "COM2", 3},
      {Qt::Key_Left, "COM1", 4},      {Qt::Key_Left, "COM1", 4},   {Qt::Key_PageDown, "COM8", 5},
      {Qt::Key_PageDown, "COM12", 6}, {Qt::Key_PageUp, "COM5", 7}, {Qt::Key_PageUp, "COM1", 8},
  };
  for (const auto& step : steps) {
    Press(List(), step.key);
    QCOMPARE(List().currentText(), QString::fromLatin1(step.shown));
    QCOMPARE(Picked(), QString::fromLatin1(step.shown));
    QCOMPARE(Opens(), step.opens);
    QCOMPARE(w->fake.OpenHandles(), 1);
  }
  QVERIFY(!View().isVisible());
}

void PortListTest::arrowKeysWithListOpenPickEachStep() {
  OpenList();
  Press(List(), Qt::Key_Down);
  QCOMPARE(Picked(), QStringLiteral("COM3"));
  Press(List(), Qt::Key_Down);
  QCOMPARE(Picked(), QStringLiteral("COM4"));
  QVERIFY(View().isVisible());
  QCOMPARE(View().currentIndex().row(), 1);
  QCOMPARE(Opens(), 2);
  QCOMPARE(w->fake.OpenHandles(), 1);

  // Enter closes the list on the entry already picked, without a new pick.
  Press(List(), Qt::Key_Return);
  QTRY_VERIFY(!View().isVisible());
  QCOMPARE(List().currentText(), QStringLiteral("COM4"));
  QCOMPARE(Opens(), 2);
  QCOMPARE(Running, 0);
  QCOMPARE(w->main->bRead->text(), Shown(status::kStart));
}

void PortListTest::typeAheadTakesFirstMatch_data() {
  QTest::addColumn<bool>("listOpen");
  QTest::newRow("list closed") << false;
  QTest::newRow("list open") << true;
}

void PortListTest::typeAheadTakesFirstMatch() {
  QFETCH(bool, listOpen);
  OpenList();
  if (!listOpen) Press(List(), Qt::Key_Escape);

  const struct {
    std::chrono::milliseconds pause;  // before the letter
    char letter;
    const char* shown;
    int opens;
  } steps[] = {
      {0ms, 'c', "COM3", 1},     // the first entry that begins with "c"
      {100ms, 'O', "COM3", 1},   // "cO": case ignored, same entry, no pick
      {499ms, 'm', "COM3", 1},   // less than half a second: "cOm"
      {499ms, '1', "COM10", 2},  // "cOm1"
      {500ms, 'c', "COM3", 3},   // half a second: "c" anew, the first match again
      {600ms, 'c', "COM3", 3},   // "c" again: still the first, not the next match
      {100ms, 'x', "COM3", 3},   // "cx" matches nothing: nothing changes
  };
  for (const auto& step : steps) {
    clock.now += step.pause;
    Type(List(), step.letter);
    QCOMPARE(List().currentText(), QString::fromLatin1(step.shown));
    QCOMPARE(Picked(), QString::fromLatin1(step.shown));
    QCOMPARE(Opens(), step.opens);
  }
  QCOMPARE(View().isVisible(), listOpen);
}

void PortListTest::openListShowsEightRowsOf13PixelsAndScrolls() {
  std::vector<std::string> many;
  for (int i = 1; i <= 12; ++i) many.push_back("COM" + std::to_string(i));
  w->SetDevices(many);
  OpenList();
  QCOMPARE(View().sizeHintForRow(0), 13);
  QCOMPARE(View().visualRect(List().model()->index(1, 0)).height(), 13);
  QCOMPARE(View().viewport()->height() / 13, 8);
  QVERIFY(View().verticalScrollBar()->maximum() > 0);
}

void PortListTest::entriesCarryDeviceDescriptionsAndKeepTheirNames() {
  // A USB device names its own product and maker: text that looks like
  // markup must show as it is.
  const std::string markup =
      "/dev/ttyUSB1 \u2014 <b>FT232R</b> <img src=\"x\"> &amp; <a href=y>z</a>";
  QComboBox list;
  ui::PortListEntries entries(list);
  entries.BeginUpdate();
  entries.Clear();
  entries.Append("COM3", "/dev/ttyUSB0 (FT232R USB UART)");
  entries.Append("COM\xC0", "");  // a Windows-1251 letter
  entries.Append("COM34", markup);
  // A link's path may hold any byte; a tool tip is one line of text.
  entries.Append("COM200", "/dev/pts/3\n\tlink\xC0");
  entries.Append("COM201", " \r\n ");
  entries.EndUpdate();

  QCOMPARE(list.currentIndex(), -1);
  QCOMPARE(ToolTipShown(list, 0), QStringLiteral("/dev/ttyUSB0 (FT232R USB UART)"));
  QVERIFY(!list.itemData(1, Qt::ToolTipRole).isValid());
  QCOMPARE(ToolTipShown(list, 2), QString::fromStdString(markup));
  QCOMPARE(ToolTipShown(list, 3), QString::fromUtf8("/dev/pts/3 link\uFFFD"));
  QVERIFY(!list.itemData(4, Qt::ToolTipRole).isValid());
  QCOMPARE(list.itemText(1), QString::fromUtf8("COMА"));
  QCOMPARE(ui::PortListEntries::NameOf(list, 1), std::string("COM\xC0"));
}

QTEST_MAIN(PortListTest)
#include "PortListTest.moc"
