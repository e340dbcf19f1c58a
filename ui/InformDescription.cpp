/*
 * Describes the information window as constant data: an array of controls and a form record that
 * spans it. Small helpers fill in the fields that groups, text lines and contact lines share,
 * while the close button, the one tab stop, is written out in full. Controls refer to their group
 * by name, so renaming a group means changing the parent of its lines too.
 */
#include "ui/InformDescription.h"

#include "text/Cp1251.h"
#include "ui/ContactDetails.h"

namespace ranvel::ui {

namespace {

using K = ControlKind;

// A group stands on the form itself, so its rectangle is in client coordinates, while its lines
// count from the group's corner: lError01 at (8, 16) in gbErrors at (8, 136) stands at (16, 152).
constexpr ControlDescription Group(const char* name, Rect rect, std::string_view caption) {
  return {.name = name, .kind = K::kGroupBox, .parent = nullptr, .rect = rect, .caption = caption};
}

// `parent` has to equal a group's name exactly; with a name that is not found, RectInForm would
// leave the line at its offset from the form's corner.
constexpr ControlDescription Line(const char* name, const char* parent, Rect rect,
                                  std::string_view caption) {
  return {.name = name, .kind = K::kLabel, .parent = parent, .rect = rect, .caption = caption};
}

// The contact lines' contents belong to the build, so each line may use
// the whole width of its group rather than the width of one particular text.
constexpr int kContactWidth = 169 - 2 * 8;

// The prefix and the value stay apart because their encodings differ; joined, one of them would be
// misread. The value is kept as a pointer, so its text must live as long as the table. Rows are 16
// apart, and the last, at 96, ends at 109 inside the group's 121.
constexpr ControlDescription Contact(const char* name, int top, std::string_view prefix,
                                     const char* value) {
  return {.name = name, .kind = K::kLabel, .parent = "gbContact",
          .rect = {8, top, kContactWidth, 13}, .caption = prefix, .captionUtf8 = value};
}

// In Tab order: the button, then the groups as the form lists them.
const ControlDescription kControls[] = {
    {.name = "BitBtn1", .kind = K::kCloseButton, .parent = nullptr, .rect = {448, 216, 75, 25},
     .caption = "Выход"_cp1251, .tabStop = true},

    Group("gbErrors", {8, 136, 337, 105}, "Коды ошибок:"_cp1251),
    Line("lError01", "gbErrors", {8, 16, 201, 13}, "Ошибка 1: Неверный дескриптор порта"_cp1251),
    Line("lError02", "gbErrors", {8, 32, 225, 13},
         "Ошибка 2: Не считывается состояние порта"_cp1251),
    Line("lError03", "gbErrors", {8, 48, 271, 13},
         "Ошибка 3: Не переустанавливается состояние порта"_cp1251),
    Line("lError04", "gbErrors", {8, 64, 279, 13},
         "Ошибка 4: Не выполняется процедура чтения из порта"_cp1251),
    Line("lError05", "gbErrors", {8, 80, 148, 13}, "Ошибка 5: Неверные данные"_cp1251),

    Group("gbContact", {360, 8, 169, 121}, "Контактная информация:"_cp1251),
    Contact("lContact01", 16, "", contact::kPerson),
    Contact("lContact02", 32, "", contact::kTown),
    Contact("lContact03", 48, "E-mail: "_cp1251, contact::kEmail),
    Contact("lContact04", 64, "Сайт: "_cp1251, contact::kSite),
    Contact("lContact05", 80, "Тел./факс: "_cp1251, contact::kPhone),
    Contact("lContact06", 96, "Моб. тел.: "_cp1251, contact::kMobile),

    // Top to bottom; the names do not follow that order.
    Group("gbRules", {8, 8, 337, 121}, "Порядок работы:"_cp1251),
    Line("lRules00", "gbRules", {8, 16, 316, 13},
         "Подключить микротесламетр Ranvel к USB-порту компьютера"_cp1251),
    Line("lRules01", "gbRules", {8, 32, 322, 13},
         "Выбрать COM-порт, через котороый работает микротесламетр"_cp1251),
    Line("lRules02", "gbRules", {8, 48, 282, 13},
         "Для запуска считывания данных  нажать кнопку ПУСК"_cp1251),
    Line("lRules05", "gbRules", {8, 64, 302, 13},
         "Показания прибора дублируются на мониторе компьютера"_cp1251),
    Line("lRules03", "gbRules", {8, 80, 182, 13}, "Для останова нажать кнопку СТОП"_cp1251),
    Line("lRules04", "gbRules", {8, 96, 230, 13}, "Для получения справки нажать кнопку Инфо"_cp1251),

    Group("gbProgram", {360, 136, 169, 57}, "О программе:"_cp1251),
    Line("lPr01", "gbProgram", {8, 16, 121, 13}, "Микротесламетр Ranvel"_cp1251),
    Line("lPr02", "gbProgram", {8, 32, 55, 13}, "Версия 1.0"_cp1251),
};

// The span owns nothing, so the array must live as long as this record. The width of 537 leaves 8
// pixels to the right of the groups at 360 that are 169 wide.
const FormDescription kForm = {
    .name = "fInform",
    .caption = "Информация"_cp1251,
    .clientWidth = 537,
    .clientHeight = 248,
    .minimizeBox = false,
    .placement = Placement::kDesigned,
    .left = 20,
    .top = 22,
    .controls = kControls,
    .firstFocus = "BitBtn1",
};

}  // namespace

const FormDescription& InformForm() { return kForm; }

}  // namespace ranvel::ui
