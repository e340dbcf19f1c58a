// The main window in Qt: what only its widgets show (the window contract,
// tests/ui/contract/, holds what both front ends do alike): each control
// inside its group box's widget, the captions fitted to their controls,
// and the timer.
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/Form.h"

using namespace ranvel;
using namespace ranvel::testing;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { w = std::make_unique<Windows>(); }
  void cleanup() { w.reset(); }

  void controlsAreChildrenOfTheirGroupBoxes_data();
  void controlsAreChildrenOfTheirGroupBoxes();
  void noCaptionIsCutOff();
  void timerTicksEvery100Ms();

 private:
  std::unique_ptr<Windows> w;
};

void MainWindowTest::controlsAreChildrenOfTheirGroupBoxes_data() {
  QTest::addColumn<QString>("parent");
  const auto row = [](const char* name, const char* parent) {
    QTest::newRow(name) << QString::fromLatin1(parent);
  };
  for (const char* name : {"gbIndicator", "gbCOMport", "bInfo", "bbExit"}) row(name, "fRanvel");
  for (const char* name : {"lBx", "lBy", "lBz", "lB", "eBx", "eBy", "eBz", "eB", "lBx_01", "lBy_01",
                           "lBz_01", "lB_01"})
    row(name, "gbIndicator");
  for (const char* name : {"cbPort", "bRead", "eReady"}) row(name, "gbCOMport");
}

void MainWindowTest::controlsAreChildrenOfTheirGroupBoxes() {
  QFETCH(QString, parent);
  const auto* control = w->main->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget()->objectName(), parent);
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

void MainWindowTest::timerTicksEvery100Ms() {
  QVERIFY(w->ShowMain());
  QVERIFY(w->main->tTimer->isActive());
  QCOMPARE(w->main->tTimer->interval(), 100);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
