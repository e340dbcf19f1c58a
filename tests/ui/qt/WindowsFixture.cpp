#include "tests/ui/qt/WindowsFixture.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "tests/support/FakeDevices.h"
#include "tests/support/LogicFixture.h"
#include "ui/qt/Form.h"

namespace ranvel::testing {

StartState::StartState() { ResetLogicState(); }

StartState::~StartState() { ResetLogicState(); }

bool Windows::ShowMain() {
  main->show();
  return QTest::qWaitForWindowActive(&*main);
}

void Windows::SetDevices(const std::vector<std::string>& names) {
  testing::SetDevices(fake, names);
}

namespace {

// Where the keyboard goes: an open popup (the port list) takes the keys,
// as it does on a desktop; else the widget's window.
QWindow* KeyTarget(QWidget& widget) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
  return widget.window()->windowHandle();
}

}  // namespace

void Press(QWidget& widget, Qt::Key key) { QTest::keyClick(KeyTarget(widget), key); }

void Type(QWidget& widget, char letter) { QTest::keyClick(KeyTarget(widget), letter); }

void Click(QWidget& widget) {
  QWidget* window = widget.window();
  const QPoint centre = widget.mapTo(window, widget.rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
}

QString Shown(std::string_view cp1251) { return ui::FromCp1251(cp1251); }

}  // namespace ranvel::testing
