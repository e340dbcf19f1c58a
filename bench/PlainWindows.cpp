// The plainest Qt Widgets program of the same content as ours: the two
// windows with the same controls, captions and places, the information
// window built hidden, and a 100 ms timer; stock widgets, the default font,
// no icons. What any program that shows these windows pays.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "bench/ProgramWindows.h"

namespace ranvel::bench {

namespace {

// Makes a child widget that its parent owns and deletes, so callers need not keep the pointer. The
// parent is passed last because the stock constructors take their own arguments, such as a
// caption, before it.
template <typename Widget, typename... Args>
Widget* At(QWidget* parent, int left, int top, int width, int height, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  // The place is relative to the parent: the Bx field at 32, 24 in a box at 8, 8 lands at 40, 32
  // in the window.
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Label(QWidget* parent, const char* text, int left, int top, int width) {
  return At<QLabel>(parent, left, top, width, 13, QString::fromUtf8(text));
}

// The order of creation matters here: the CPU measurement while reading finds this window's
// QLineEdits by index, 0 to 3 for the values and 4 for the status, and ends the run unless there
// are exactly five.
void BuildMain(QDialog& w) {
  w.setWindowTitle(QString::fromUtf8("Микротесламетр Ranvel V1.0"));
  w.setFixedSize(252, 183);
  auto* indicator = At<QGroupBox>(&w, 8, 8, 145, 137, QString::fromUtf8("Магнитная индукция:"));
  const char* names[] = {"Bx", "By", "Bz", "B"};
  // Rows are 24 pixels apart. For Bz, i is 2, so its label is at 32 + 48 = 80 and its field at 24
  // + 48 = 72.
  for (int i = 0; i < 4; ++i) {
    Label(indicator, names[i], 8, 32 + 24 * i, i < 3 ? 12 : 7);
    At<QLineEdit>(indicator, 32, 24 + 24 * i, 57, 21)->setReadOnly(true);
    Label(indicator, "мкТл", 96, 32 + 24 * i, 27);
  }
  auto* port = At<QGroupBox>(&w, 160, 8, 89, 137, QString::fromUtf8("COM-порт:"));
  // Stays non-editable: an editable combo box has a QLineEdit of its own, which a search by type
  // would count as a sixth.
  At<QComboBox>(port, 8, 24, 73, 21);
  At<QPushButton>(port, 8, 56, 73, 25, QString::fromUtf8("ПУСК"))->setDefault(true);
  At<QLineEdit>(port, 8, 96, 73, 21)->setEnabled(false);
  At<QPushButton>(&w, 8, 152, 65, 25, QString::fromUtf8("Инфо"));
  At<QPushButton>(&w, 168, 152, 73, 25, QString::fromUtf8("Выкл"));
  // Nothing is connected to the timer, so it costs only its ten wake-ups a second while an event
  // loop runs. It ends with the dialog that owns it.
  auto* timer = new QTimer(&w);
  timer->setInterval(100);
  timer->start();
}

// Nothing here shows this window or connects a button to open it; what it adds is the cost of
// building its controls.
void BuildInformation(QDialog& w) {
  w.setWindowTitle(QString::fromUtf8("Информация"));
  w.setFixedSize(537, 248);
  auto* rules = At<QGroupBox>(&w, 8, 8, 337, 121, QString::fromUtf8("Порядок работы:"));
  Label(rules, "Подключить микротесламетр Ranvel к USB-порту компьютера", 8, 16, 316);
  Label(rules, "Выбрать COM-порт, через котороый работает микротесламетр", 8, 32, 322);
  Label(rules, "Для запуска считывания данных  нажать кнопку ПУСК", 8, 48, 282);
  Label(rules, "Показания прибора дублируются на мониторе компьютера", 8, 64, 302);
  Label(rules, "Для останова нажать кнопку СТОП", 8, 80, 182);
  Label(rules, "Для получения справки нажать кнопку Инфо", 8, 96, 230);
  auto* errors = At<QGroupBox>(&w, 8, 136, 337, 105, QString::fromUtf8("Коды ошибок:"));
  Label(errors, "Ошибка 1: Неверный дескриптор порта", 8, 16, 201);
  Label(errors, "Ошибка 2: Не считывается состояние порта", 8, 32, 225);
  Label(errors, "Ошибка 3: Не переустанавливается состояние порта", 8, 48, 271);
  Label(errors, "Ошибка 4: Не выполняется процедура чтения из порта", 8, 64, 279);
  Label(errors, "Ошибка 5: Неверные данные", 8, 80, 148);
  auto* contact = At<QGroupBox>(&w, 360, 8, 169, 121, QString::fromUtf8("Контактная информация:"));
  Label(contact, "Служба поддержки", 8, 16, 128);
  Label(contact, "Россия, Город", 8, 32, 66);
  Label(contact, "E-mail: info@example.org", 8, 48, 114);
  Label(contact, "Сайт: www.example.org", 8, 64, 127);
  Label(contact, "Тел./факс: (000) 000-00-00", 8, 80, 134);
  Label(contact, "Моб. тел.: +0 000 000-00-00", 8, 96, 137);
  auto* program = At<QGroupBox>(&w, 360, 136, 169, 57, QString::fromUtf8("О программе:"));
  Label(program, "Микротесламетр Ranvel", 8, 16, 121);
  Label(program, "Версия 1.0", 8, 32, 55);
  At<QPushButton>(&w, 448, 216, 75, 25, QString::fromUtf8("Выход"));
}

class PlainWindows final : public ShownWindows {
 public:
  PlainWindows() {
    BuildMain(main_);
    BuildInformation(information_);
  }
  QDialog& main() override { return main_; }

 private:
  // Held by value, so destroying the object also destroys both dialogs and the controls they own.
  QDialog main_;
  QDialog information_;
};

}  // namespace

std::unique_ptr<ShownWindows> MakePlainWindows() { return std::make_unique<PlainWindows>(); }

}  // namespace ranvel::bench
