// What a poll repaints: a value field whose reading did not change is not
// drawn again, and one whose reading changed is drawn once, although
// extraction empties each field before it writes the value; and what it
// draws is what an ordinary field of the form draws.
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

// Counts the paint events of the widgets it watches.
class PaintCount final : public QObject {
 public:
  explicit PaintCount(const std::array<QLineEdit*, 4>& fields) : fields_(fields) {
    for (QLineEdit* field : fields_) field->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      for (std::size_t i = 0; i < fields_.size(); ++i)
        if (watched == fields_[i]) ++counts[i];
    return QObject::eventFilter(watched, event);
  }
  std::array<int, 4> counts{};

 private:
  std::array<QLineEdit*, 4> fields_;
};

// Runs the main window's timer one tick at a time, each followed by the
// paints it asked for.
class Ticks {
 public:
  explicit Ticks(QTimer& timer) : timer_(timer) {
    timer_.stop();
    timer_.setSingleShot(true);
    timer_.setInterval(0);
  }
  void Tick() {
    timer_.start();
    QTRY_VERIFY(!timer_.isActive());
    QTest::qWait(100);
  }

 private:
  QTimer& timer_;
};

}  // namespace

class ReadingPaintTest : public QObject {
  Q_OBJECT

 private slots:
  void unchangedReadingsAreNotRepaintedAndChangedOnesOnce();
  void aValueFieldLooksAsAnOrdinaryFieldOfTheForm();
};

void ReadingPaintTest::unchangedReadingsAreNotRepaintedAndChangedOnesOnce() {
  Windows w;
  w.fake.AddDevice("COM3");
  PortName = "COM3";
  const std::string first = "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n";
  const std::string changed = "Bx: 12.35 By: -5.678 Bz: +0.005 B:  13.08 \r\n";
  for (const std::string& frame : {first, first, changed}) w.fake.QueueRead(frame);
  QVERIFY(w.ShowMain());
  Ticks ticks(*w.main->tTimer);
  w.main->bReadClick();
  ticks.Tick();
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.07"));

  PaintCount paints({w.main->eBx, w.main->eBy, w.main->eBz, w.main->eB});
  ticks.Tick();
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.07"));
  QCOMPARE(paints.counts, (std::array<int, 4>{0, 0, 0, 0}));

  ticks.Tick();
  QCOMPARE(w.main->eBx->text(), QStringLiteral("12.35"));
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.08"));
  QCOMPARE(paints.counts, (std::array<int, 4>{1, 0, 0, 1}));
  QCOMPARE(Running, 1);
}

// The fields draw their panels and texts their own way (ui/qt/FieldPanels.h,
// and without shaping their texts): it must not show.
void ReadingPaintTest::aValueFieldLooksAsAnOrdinaryFieldOfTheForm() {
  Windows w;
  w.fake.AddDevice("COM3");
  PortName = "COM3";
  const std::string frame = "Bx: -1234.5 By: 7.4E+1 Bz: +0.0051 B:  1.25e-3 \r\n";
  for (int i = 0; i < 3; ++i) w.fake.QueueRead(frame);
  QVERIFY(w.ShowMain());
  Ticks ticks(*w.main->tTimer);
  w.main->bReadClick();
  ticks.Tick();
  ticks.Tick();  // draws panels copied from the first reading's
  QCOMPARE(w.main->eBz->text(), QStringLiteral("+0.0051"));
  for (QLineEdit* field : {w.main->eBx, w.main->eBy, w.main->eBz, w.main->eB}) {
    QLineEdit ordinary(field->text(), field->parentWidget());
    ordinary.setReadOnly(true);
    ordinary.setGeometry(field->geometry());
    // Both over the form's background: on screen an opaque field leaves its
    // rounded corners to what was drawn there before, and a grab to chance.
    field->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QCOMPARE(field->grab().toImage(), ordinary.grab().toImage());
  }
}

QTEST_MAIN(ReadingPaintTest)
#include "ReadingPaintTest.moc"
