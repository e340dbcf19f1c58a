#include "ui/qt/Inform.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "text/Cp1251.h"
#include "ui/ContactDetails.h"
#include "ui/qt/Form.h"

namespace ranvel {

TfInform* fInform = nullptr;

namespace {

// A contact line: its fixed Windows-1251 prefix and the build's UTF-8 value.
QLabel* MakeContactLine(QWidget* parent, std::string_view prefix, const char* value) {
  return new QLabel(ui::FromCp1251(prefix) + QString::fromUtf8(value), parent);
}

}  // namespace

TfInform::TfInform(QWidget* parent)
    : Form(parent, kBorderIcons, "fInform", "Информация"_cp1251, kClientWidth, kClientHeight) {
  // Created in tab order; only the button takes the focus.
  BitBtn1 = ui::Place(MakeCloseButton("Выход"_cp1251), "BitBtn1", 448, 216, 75, 25);
  connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
  CreateErrors();
  CreateContact();
  CreateRules();
  CreateProgram();
  ui::FitCaptions(*this);
  BitBtn1->setFocus();

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().topLeft() + QPoint(kLeft, kTop));
}

TfInform::~TfInform() = default;

void TfInform::CreateRules() {
  gbRules = ui::Place(new ui::FormGroupBox(ui::FromCp1251("Порядок работы:"_cp1251), this),
                      "gbRules", 8, 8, 337, 121);
  QGroupBox* g = gbRules;
  lRules00 =
      ui::Place(MakeLabel(g, "Подключить микротесламетр Ranvel к USB-порту компьютера"_cp1251),
                "lRules00", 8, 16, 316, 13);
  lRules01 =
      ui::Place(MakeLabel(g, "Выбрать COM-порт, через котороый работает микротесламетр"_cp1251),
                "lRules01", 8, 32, 322, 13);
  lRules02 = ui::Place(MakeLabel(g, "Для запуска считывания данных  нажать кнопку ПУСК"_cp1251),
                       "lRules02", 8, 48, 282, 13);
  lRules05 = ui::Place(MakeLabel(g, "Показания прибора дублируются на мониторе компьютера"_cp1251),
                       "lRules05", 8, 64, 302, 13);
  lRules03 =
      ui::Place(MakeLabel(g, "Для останова нажать кнопку СТОП"_cp1251), "lRules03", 8, 80, 182, 13);
  lRules04 = ui::Place(MakeLabel(g, "Для получения справки нажать кнопку Инфо"_cp1251), "lRules04",
                       8, 96, 230, 13);
}

void TfInform::CreateErrors() {
  gbErrors = ui::Place(new ui::FormGroupBox(ui::FromCp1251("Коды ошибок:"_cp1251), this),
                       "gbErrors", 8, 136, 337, 105);
  QGroupBox* g = gbErrors;
  lError01 = ui::Place(MakeLabel(g, "Ошибка 1: Неверный дескриптор порта"_cp1251), "lError01", 8,
                       16, 201, 13);
  lError02 = ui::Place(MakeLabel(g, "Ошибка 2: Не считывается состояние порта"_cp1251), "lError02",
                       8, 32, 225, 13);
  lError03 = ui::Place(MakeLabel(g, "Ошибка 3: Не переустанавливается состояние порта"_cp1251),
                       "lError03", 8, 48, 271, 13);
  lError04 = ui::Place(MakeLabel(g, "Ошибка 4: Не выполняется процедура чтения из порта"_cp1251),
                       "lError04", 8, 64, 279, 13);
  lError05 =
      ui::Place(MakeLabel(g, "Ошибка 5: Неверные данные"_cp1251), "lError05", 8, 80, 148, 13);
}

void TfInform::CreateContact() {
  gbContact = ui::Place(new ui::FormGroupBox(ui::FromCp1251("Контактная информация:"_cp1251), this),
                        "gbContact", 360, 8, 169, 121);
  QGroupBox* g = gbContact;
  // The lines' contents belong to the build, so each line may use the whole
  // width of the group rather than the width of one particular text.
  constexpr int kLineWidth = 169 - 2 * 8;
  lContact01 =
      ui::Place(MakeContactLine(g, "", contact::kPerson), "lContact01", 8, 16, kLineWidth, 13);
  lContact02 =
      ui::Place(MakeContactLine(g, "", contact::kTown), "lContact02", 8, 32, kLineWidth, 13);
  lContact03 = ui::Place(MakeContactLine(g, "E-mail: "_cp1251, contact::kEmail), "lContact03", 8,
                         48, kLineWidth, 13);
  lContact04 = ui::Place(MakeContactLine(g, "Сайт: "_cp1251, contact::kSite), "lContact04", 8, 64,
                         kLineWidth, 13);
  lContact05 = ui::Place(MakeContactLine(g, "Тел./факс: "_cp1251, contact::kPhone), "lContact05", 8,
                         80, kLineWidth, 13);
  lContact06 = ui::Place(MakeContactLine(g, "Моб. тел.: "_cp1251, contact::kMobile), "lContact06",
                         8, 96, kLineWidth, 13);
}

void TfInform::CreateProgram() {
  gbProgram = ui::Place(new ui::FormGroupBox(ui::FromCp1251("О программе:"_cp1251), this),
                        "gbProgram", 360, 136, 169, 57);
  lPr01 = ui::Place(MakeLabel(gbProgram, "Микротесламетр Ranvel"_cp1251), "lPr01", 8, 16, 121, 13);
  lPr02 = ui::Place(MakeLabel(gbProgram, "Версия 1.0"_cp1251), "lPr02", 8, 32, 55, 13);
}

}  // namespace ranvel
