// The port list in Qt: what only it shows (the window contract,
// tests/ui/contract/, holds the picks both front ends make alike): each
// entry's tool tip, shown as plain text, and the other keys that move a
// native drop-down list.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTextDocument>
#include <memory>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/PortComboBox.h"

using namespace ranvel;
using namespace ranvel::testing;
using platform::Op;

namespace {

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

}  // namespace

class PortListTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup() { w.reset(); }

  void entriesShowTheirDescriptionsAsToolTips();
  void otherMovingKeysWithListClosedPickEachStep();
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
};

void PortListTest::init() {
  w = std::make_unique<Windows>();
  w->SetDevices({"COMX", "COM7"});
  QVERIFY(w->ShowMain());
}

// Each entry's tool tip is the description discovery handed with it.
void PortListTest::entriesShowTheirDescriptionsAsToolTips() {
  w->fake.descriptions = {{"COMX", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"}};
  OpenList();
  QCOMPARE(ToolTipShown(List(), 0),
           QString::fromUtf8("/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"));
  QVERIFY(!List().itemData(1, Qt::ToolTipRole).isValid());
  Press(List(), Qt::Key_Escape);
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
