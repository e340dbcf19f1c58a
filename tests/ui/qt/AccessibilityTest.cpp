// What assistive technology reads of every control of both windows, through
// Qt's accessibility interface: the captions and texts a sighted user reads,
// never the object names.
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "port/PortConnection.h"
#include "tests/ui/qt/WindowsFixture.h"

namespace ranvel {
namespace {

QString Shown(const char* utf8) { return QString::fromUtf8(utf8); }

struct Read {
  QAccessible::Role role;
  QString name;
  QString description = {};
};

QAccessibleInterface* Interface(QWidget* control) {
  return control != nullptr ? QAccessible::queryAccessibleInterface(control) : nullptr;
}

// The controls of `window` that carry names of their own (the window
// itself included), not the parts that Qt builds inside a control.
QList<QWidget*> NamedControls(QWidget& window) {
  QList<QWidget*> controls = {&window};
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_"))
      controls.push_back(child);
  }
  return controls;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { w = std::make_unique<testing::Windows>(); }
  void cleanup() { w.reset(); }

  void mainWindowControlsReadAsShown();
  void startStopIsReadAsItsCaptionNow();
  void informationWindowTextsReadAsTheyStand();

 private:
  std::unique_ptr<testing::Windows> w;
};

void AccessibilityTest::mainWindowControlsReadAsShown() {
  const QString unit = Shown("мкТл");
  const QString port = Shown("COM-порт:");
  const std::map<QString, Read> expected = {
      {"fRanvel", {QAccessible::Dialog, Shown("Микротесламетр Ranvel V1.0")}},
      {"gbIndicator", {QAccessible::Grouping, Shown("Магнитная индукция:")}},
      {"lBx", {QAccessible::StaticText, "Bx"}},
      {"lBy", {QAccessible::StaticText, "By"}},
      {"lBz", {QAccessible::StaticText, "Bz"}},
      {"lB", {QAccessible::StaticText, "B"}},
      {"eBx", {QAccessible::EditableText, "Bx", unit}},
      {"eBy", {QAccessible::EditableText, "By", unit}},
      {"eBz", {QAccessible::EditableText, "Bz", unit}},
      {"eB", {QAccessible::EditableText, "B", unit}},
      {"lBx_01", {QAccessible::StaticText, unit}},
      {"lBy_01", {QAccessible::StaticText, unit}},
      {"lBz_01", {QAccessible::StaticText, unit}},
      {"lB_01", {QAccessible::StaticText, unit}},
      {"gbCOMport", {QAccessible::Grouping, port}},
      {"cbPort", {QAccessible::ComboBox, port}},
      {"bRead", {QAccessible::Button, Shown("ПУСК")}},
      {"eReady", {QAccessible::EditableText, port}},
      {"bInfo", {QAccessible::Button, Shown("Инфо")}},
      {"bbExit", {QAccessible::Button, Shown("Выкл")}},
  };
  QVERIFY(w->ShowMain());
  const QList<QWidget*> controls = NamedControls(*w->main);
  QCOMPARE(controls.size(), static_cast<qsizetype>(expected.size()));
  for (QWidget* control : controls) {
    const QString name = control->objectName();
    const auto it = expected.find(name);
    QVERIFY2(it != expected.end(), qPrintable("unexpected control " + name));
    QAccessibleInterface* read = Interface(control);
    QVERIFY2(read != nullptr, qPrintable(name));
    QCOMPARE(read->role(), it->second.role);
    QCOMPARE(read->text(QAccessible::Name), it->second.name);
    QCOMPARE(read->text(QAccessible::Description), it->second.description);
  }
}

void AccessibilityTest::startStopIsReadAsItsCaptionNow() {
  w->SetDevices({"COM3"});
  PortName = "COM3";
  QVERIFY(w->ShowMain());
  // No polls: a silent device would end acquisition on the first tick.
  w->main->tTimer->stop();
  QAccessibleInterface* button = Interface(w->main->bRead);
  QVERIFY(button != nullptr);
  QAccessibleActionInterface* actions = button->actionInterface();
  QVERIFY(actions != nullptr);
  QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Pressed as a screen reader presses it (the press takes a moment).
  actions->doAction(QAccessibleActionInterface::pressAction());
  QTRY_COMPARE(w->main->bRead->text(), Shown("СТОП"));
  QCOMPARE(button->text(QAccessible::Name), Shown("СТОП"));
  actions->doAction(QAccessibleActionInterface::pressAction());
  QTRY_COMPARE(w->main->bRead->text(), Shown("ПУСК"));
  QCOMPARE(button->text(QAccessible::Name), Shown("ПУСК"));
}

void AccessibilityTest::informationWindowTextsReadAsTheyStand() {
  w->inform->show();
  QVERIFY(QTest::qWaitForWindowExposed(&*w->inform));
  const QList<QWidget*> controls = NamedControls(*w->inform);
  // The window, four groups, 19 lines of text and the close button.
  QCOMPARE(controls.size(), 25);
  for (QWidget* control : controls) {
    const QString name = control->objectName();
    QAccessibleInterface* read = Interface(control);
    QVERIFY2(read != nullptr, qPrintable(name));
    QString shown;
    if (const auto* label = qobject_cast<QLabel*>(control)) {
      QCOMPARE(read->role(), QAccessible::StaticText);
      shown = label->text();
    } else if (const auto* group = qobject_cast<QGroupBox*>(control)) {
      QCOMPARE(read->role(), QAccessible::Grouping);
      shown = group->title();
    } else if (const auto* button = qobject_cast<QPushButton*>(control)) {
      QCOMPARE(read->role(), QAccessible::Button);
      shown = button->text();
    } else {
      QCOMPARE(name, QString("fInform"));
      shown = control->windowTitle();
    }
    QVERIFY2(!shown.isEmpty(), qPrintable(name));
    QCOMPARE(read->text(QAccessible::Name), shown);
  }
  QCOMPARE(Interface(w->inform->BitBtn1)->text(QAccessible::Name), Shown("Выход"));
  QCOMPARE(Interface(w->inform->lError05)->text(QAccessible::Name),
           Shown("Ошибка 5: Неверные данные"));
}

}  // namespace ranvel

QTEST_MAIN(ranvel::AccessibilityTest)
#include "AccessibilityTest.moc"
