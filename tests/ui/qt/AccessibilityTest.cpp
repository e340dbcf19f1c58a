// What assistive technology reads of every control of both windows, through
// Qt's accessibility interface, beyond the names that the window contract
// (tests/ui/contract/) reads on both front ends: each control's role, a
// value field's unit as its description, and START/STOP pressed as a
// screen reader presses it.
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

  void mainWindowControlsHaveTheirRolesAndDescriptions();
  void startStopIsReadAsItsCaptionNow();
  void informationWindowControlsHaveTheirRoles();

 private:
  std::unique_ptr<testing::Windows> w;
};

void AccessibilityTest::mainWindowControlsHaveTheirRolesAndDescriptions() {
  const QString unit = Shown("мкТл");
  const std::map<QString, Read> expected = {
      {"fRanvel", {QAccessible::Dialog}},         {"gbIndicator", {QAccessible::Grouping}},
      {"lBx", {QAccessible::StaticText}},         {"lBy", {QAccessible::StaticText}},
      {"lBz", {QAccessible::StaticText}},         {"lB", {QAccessible::StaticText}},
      {"eBx", {QAccessible::EditableText, unit}}, {"eBy", {QAccessible::EditableText, unit}},
      {"eBz", {QAccessible::EditableText, unit}}, {"eB", {QAccessible::EditableText, unit}},
      {"lBx_01", {QAccessible::StaticText}},      {"lBy_01", {QAccessible::StaticText}},
      {"lBz_01", {QAccessible::StaticText}},      {"lB_01", {QAccessible::StaticText}},
      {"gbCOMport", {QAccessible::Grouping}},     {"cbPort", {QAccessible::ComboBox}},
      {"bRead", {QAccessible::Button}},           {"eReady", {QAccessible::EditableText}},
      {"bInfo", {QAccessible::Button}},           {"bbExit", {QAccessible::Button}},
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
    QCOMPARE(read->text(QAccessible::Description), it->second.description);
  }
  QCOMPARE(Interface(&*w->main)->text(QAccessible::Name), Shown("Микротесламетр Ranvel V1.0"));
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

void AccessibilityTest::informationWindowControlsHaveTheirRoles() {
  w->inform->show();
  QVERIFY(QTest::qWaitForWindowExposed(&*w->inform));
  const QList<QWidget*> controls = NamedControls(*w->inform);
  // The window, four groups, 19 lines of text and the close button.
  QCOMPARE(controls.size(), 25);
  for (QWidget* control : controls) {
    const QString name = control->objectName();
    QAccessibleInterface* read = Interface(control);
    QVERIFY2(read != nullptr, qPrintable(name));
    if (qobject_cast<QLabel*>(control) != nullptr) {
      QCOMPARE(read->role(), QAccessible::StaticText);
    } else if (qobject_cast<QGroupBox*>(control) != nullptr) {
      QCOMPARE(read->role(), QAccessible::Grouping);
    } else if (qobject_cast<QPushButton*>(control) != nullptr) {
      QCOMPARE(read->role(), QAccessible::Button);
    } else {
      QCOMPARE(name, QString("fInform"));
      QCOMPARE(read->text(QAccessible::Name), control->windowTitle());
    }
  }
}

}  // namespace ranvel

QTEST_MAIN(ranvel::AccessibilityTest)
#include "AccessibilityTest.moc"
