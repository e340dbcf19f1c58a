// What a poll repaints: a value field whose reading did not change is not
// drawn again, and one whose reading changed is drawn once, although
// extraction empties each field before it writes the value.
#include <QEvent>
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

}  // namespace

class ReadingPaintTest : public QObject {
  Q_OBJECT

 private slots:
  void unchangedReadingsAreNotRepaintedAndChangedOnesOnce();
};

void ReadingPaintTest::unchangedReadingsAreNotRepaintedAndChangedOnesOnce() {
  Windows w;
  w.fake.AddDevice("COM3");
  PortName = "COM3";
  const std::string first = "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n";
  const std::string changed = "Bx: 12.35 By: -5.678 Bz: +0.005 B:  13.08 \r\n";
  for (const std::string& frame : {first, first, changed}) w.fake.QueueRead(frame);
  QVERIFY(w.ShowMain());
  // One tick at a time, each followed by the paints it asked for.
  QTimer& timer = *w.main->tTimer;
  timer.stop();
  timer.setSingleShot(true);
  timer.setInterval(0);
  const auto tick = [&] {
    timer.start();
    QTRY_VERIFY(!timer.isActive());
    QTest::qWait(100);
  };
  w.main->bReadClick();
  tick();
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.07"));

  PaintCount paints({w.main->eBx, w.main->eBy, w.main->eBz, w.main->eB});
  tick();
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.07"));
  QCOMPARE(paints.counts, (std::array<int, 4>{0, 0, 0, 0}));

  tick();
  QCOMPARE(w.main->eBx->text(), QStringLiteral("12.35"));
  QCOMPARE(w.main->eB->text(), QStringLiteral("13.08"));
  QCOMPARE(paints.counts, (std::array<int, 4>{1, 0, 0, 1}));
  QCOMPARE(Running, 1);
}

QTEST_MAIN(ReadingPaintTest)
#include "ReadingPaintTest.moc"
