// The information window: its controls, where it stands, and that its
// button, Enter and Space and its close box only hide it.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/ui/qt/WindowsFixture.h"
#include "ui/qt/Form.h"

using namespace ranvel;
using namespace ranvel::testing;

class InformTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { w = std::make_unique<Windows>(); }
  void cleanup() { w.reset(); }

  void controlsStandAtTheirRectangles_data();
  void controlsStandAtTheirRectangles();
  void windowSettings();
  void noCaptionIsCutOff();
  void contactLinesKeepTheirPrefixes_data();
  void contactLinesKeepTheirPrefixes();
  void createdHiddenAndShownNearTheScreenCorner();
  void keyOnButton_data();
  void keyOnButton();
  void closingHidesAndKeepsThePlace();

 private:
  bool ShowInform() {
    w->inform->show();
    return QTest::qWaitForWindowActive(&*w->inform);
  }
  std::unique_ptr<Windows> w;
};

void InformTest::controlsStandAtTheirRectangles_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("rect");
  QTest::addColumn<QString>("text");
  const auto row = [](const char* name, const char* parent, int x, int y, int width, int height,
                      const char* text) {
    QTest::newRow(name) << QString::fromLatin1(parent) << QRect(x, y, width, height)
                        << QString::fromUtf8(text);
  };
  row("gbRules", "fInform", 8, 8, 337, 121, "Порядок работы:");
  row("lRules00", "gbRules", 8, 16, 316, 13,
      "Подключить микротесламетр Ranvel к USB-порту компьютера");
  row("lRules01", "gbRules", 8, 32, 322, 13,
      "Выбрать COM-порт, через котороый работает микротесламетр");
  row("lRules02", "gbRules", 8, 48, 282, 13, "Для запуска считывания данных  нажать кнопку ПУСК");
  row("lRules05", "gbRules", 8, 64, 302, 13,
      "Показания прибора дублируются на мониторе компьютера");
  row("lRules03", "gbRules", 8, 80, 182, 13, "Для останова нажать кнопку СТОП");
  row("lRules04", "gbRules", 8, 96, 230, 13, "Для получения справки нажать кнопку Инфо");
  row("gbErrors", "fInform", 8, 136, 337, 105, "Коды ошибок:");
  row("lError01", "gbErrors", 8, 16, 201, 13, "Ошибка 1: Неверный дескриптор порта");
  row("lError02", "gbErrors", 8, 32, 225, 13, "Ошибка 2: Не считывается состояние порта");
  row("lError03", "gbErrors", 8, 48, 271, 13, "Ошибка 3: Не переустанавливается состояние порта");
  row("lError04", "gbErrors", 8, 64, 279, 13, "Ошибка 4: Не выполняется процедура чтения из порта");
  row("lError05", "gbErrors", 8, 80, 148, 13, "Ошибка 5: Неверные данные");
  row("gbContact", "fInform", 360, 8, 169, 121, "Контактная информация:");
  row("gbProgram", "fInform", 360, 136, 169, 57, "О программе:");
  row("lPr01", "gbProgram", 8, 16, 121, 13, "Микротесламетр Ranvel");
  row("lPr02", "gbProgram", 8, 32, 55, 13, "Версия 1.0");
  row("BitBtn1", "fInform", 448, 216, 75, 25, "Выход");
}

void InformTest::controlsStandAtTheirRectangles() {
  QFETCH(QString, parent);
  QFETCH(QRect, rect);
  QFETCH(QString, text);
  const QString name = QString::fromLatin1(QTest::currentDataTag());
  const auto* control = w->inform->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  QCOMPARE(control->geometry(), rect);
  if (const auto* label = qobject_cast<const QLabel*>(control)) QCOMPARE(label->text(), text);
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) QCOMPARE(group->title(), text);
  if (const auto* button = qobject_cast<const QPushButton*>(control))
    QCOMPARE(button->text(), text);
}

void InformTest::windowSettings() {
  QCOMPARE(w->inform->size(), QSize(537, 248));
  QCOMPARE(w->inform->minimumSize(), w->inform->maximumSize());
  const Qt::WindowFlags flags = w->inform->windowFlags();
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(w->inform->windowTitle(), QString::fromUtf8("Информация"));
  const QImage icon = w->inform->windowIcon().pixmap(32).toImage();
  QVERIFY(!icon.isNull());
  QCOMPARE(icon, w->main->windowIcon().pixmap(32).toImage());
  QVERIFY(!w->inform->BitBtn1->icon().isNull());
}

void InformTest::noCaptionIsCutOff() {
  for (const QWidget* control : w->inform->findChildren<QWidget*>())
    QVERIFY2(ui::CaptionFits(*control), qPrintable(control->objectName()));
}

void InformTest::contactLinesKeepTheirPrefixes_data() {
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<int>("top");
  QTest::newRow("lContact01") << QString() << 16;
  QTest::newRow("lContact02") << QString() << 32;
  QTest::newRow("lContact03") << QStringLiteral("E-mail: ") << 48;
  QTest::newRow("lContact04") << QString::fromUtf8("Сайт: ") << 64;
  QTest::newRow("lContact05") << QString::fromUtf8("Тел./факс: ") << 80;
  QTest::newRow("lContact06") << QString::fromUtf8("Моб. тел.: ") << 96;
}

void InformTest::contactLinesKeepTheirPrefixes() {
  QFETCH(QString, prefix);
  QFETCH(int, top);
  const QString name = QString::fromLatin1(QTest::currentDataTag());
  const auto* line = w->inform->findChild<QLabel*>(name);
  QVERIFY(line != nullptr);
  QCOMPARE(line->parentWidget(), w->inform->gbContact);
  QCOMPARE(line->pos(), QPoint(8, top));
  QCOMPARE(line->height(), 13);
  QVERIFY(line->geometry().right() < w->inform->gbContact->width());
  QVERIFY(line->text().startsWith(prefix));
  QVERIFY(line->text().size() > prefix.size());
}

void InformTest::createdHiddenAndShownNearTheScreenCorner() {
  QVERIFY(!w->inform->isVisible());
  QVERIFY(ShowInform());
  QCOMPARE(w->inform->pos(), QPoint(20, 22));
  QCOMPARE(QApplication::focusWidget(), w->inform->BitBtn1);
}

void InformTest::keyOnButton_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("hides");
  QTest::newRow("Enter") << int(Qt::Key_Return) << true;
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
  QTest::newRow("Space") << int(Qt::Key_Space) << true;
  QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void InformTest::keyOnButton() {
  QFETCH(int, key);
  QFETCH(bool, hides);
  QVERIFY(ShowInform());
  Press(*w->inform, static_cast<Qt::Key>(key));
  QCOMPARE(w->inform->isVisible(), !hides);
}

void InformTest::closingHidesAndKeepsThePlace() {
  QVERIFY(ShowInform());
  w->inform->move(100, 120);
  QVERIFY(w->inform->close());  // as the close box does
  QVERIFY(!w->inform->isVisible());
  QVERIFY(ShowInform());
  QCOMPARE(w->inform->pos(), QPoint(100, 120));
  QCOMPARE(QApplication::focusWidget(), w->inform->BitBtn1);
}

QTEST_MAIN(InformTest)
#include "InformTest.moc"
