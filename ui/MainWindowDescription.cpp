/*
 * Describes the main window as constant data: an array of controls and a form record that spans
 * it. The array's order matters beyond the Tab key: each reading is a label, a field and a unit in
 * a row, and AccessibleTextOf takes the field's name and description from those two neighbours.
 */
#include "ui/MainWindowDescription.h"

#include "text/Cp1251.h"
#include "text/StatusTexts.h"

namespace ranvel::ui {

namespace {

using K = ControlKind;

// One constant for the four unit labels keeps them alike.
const auto kUnit = "мкТл"_cp1251;

// A value field: no tab stop, no input, its ordinary look.
constexpr ControlDescription ValueField(const char* name, int top) {
  // The fields are 24 apart, from 24 to 96, and the last ends at 117 inside the group's 137.
  // Read-only rather than disabled, unlike eReady, so the readings are not greyed.
  return {.name = name, .kind = K::kEdit, .parent = "gbIndicator", .rect = {32, top, 57, 21},
          .caption = {}, .readOnly = true};
}

// Labels sit 8 below the top of their field, and units start at 96, 7 pixels past the field's
// right edge at 32 + 57 = 89.
constexpr ControlDescription Label(const char* name, const char* parent, Rect rect,
                                   std::string_view caption) {
  return {.name = name, .kind = K::kLabel, .parent = parent, .rect = rect, .caption = caption};
}

// In Tab order: Off, Info, the port group, the readings.
const ControlDescription kControls[] = {
    {.name = "bbExit", .kind = K::kCloseButton, .parent = nullptr, .rect = {168, 152, 73, 25},
     .caption = "Выкл"_cp1251, .tabStop = true},
    {.name = "bInfo", .kind = K::kButton, .parent = nullptr, .rect = {8, 152, 65, 25},
     .caption = "Инфо"_cp1251, .tabStop = true},

    {.name = "gbCOMport", .kind = K::kGroupBox, .parent = nullptr, .rect = {160, 8, 89, 137},
     .caption = "COM-порт:"_cp1251},
    {.name = "cbPort", .kind = K::kComboBox, .parent = "gbCOMport", .rect = {8, 24, 73, 21},
     .caption = {}, .tabStop = true, .itemHeight = 13, .visibleItems = 8},
    {.name = "bRead", .kind = K::kButton, .parent = "gbCOMport", .rect = {8, 56, 73, 25},
     .caption = status::kStart, .tabStop = true, .defaultButton = true},
    {.name = "eReady", .kind = K::kEdit, .parent = "gbCOMport", .rect = {8, 96, 73, 21},
     .caption = {}, .enabled = false},

    {.name = "gbIndicator", .kind = K::kGroupBox, .parent = nullptr, .rect = {8, 8, 145, 137},
     .caption = "Магнитная индукция:"_cp1251},
    Label("lBx", "gbIndicator", {8, 32, 12, 13}, "Bx"),
    ValueField("eBx", 24),
    Label("lBx_01", "gbIndicator", {96, 32, 27, 13}, kUnit),
    Label("lBy", "gbIndicator", {8, 56, 12, 13}, "By"),
    ValueField("eBy", 48),
    Label("lBy_01", "gbIndicator", {96, 56, 27, 13}, kUnit),
    Label("lBz", "gbIndicator", {8, 80, 12, 13}, "Bz"),
    ValueField("eBz", 72),
    Label("lBz_01", "gbIndicator", {96, 80, 27, 13}, kUnit),
    Label("lB", "gbIndicator", {8, 104, 7, 13}, "B"),
    ValueField("eB", 96),
    Label("lB_01", "gbIndicator", {96, 104, 27, 13}, kUnit),
};

// Centred placement makes no use of left and top, hence the zeros. The focus starts on bbExit,
// itself a button, so Enter reaches the default button bRead only from a control such as cbPort.
const FormDescription kForm = {
    .name = "fRanvel",
    .caption = "Микротесламетр Ranvel V1.0"_cp1251,
    .clientWidth = 252,
    .clientHeight = 183,
    .minimizeBox = true,
    .placement = Placement::kScreenCentre,
    .left = 0,
    .top = 0,
    .controls = kControls,
    .firstFocus = "bbExit",
};

}  // namespace

const FormDescription& MainWindowForm() { return kForm; }

}  // namespace ranvel::ui
