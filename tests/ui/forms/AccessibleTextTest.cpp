// What a screen reader reads of each control, as both front ends give it:
// every control of both windows, and the rule on a small form of its own
// where a label stands in another group or a field stands alone.
#include "ui/AccessibleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/forms/TestForm.h"
#include "text/Cp1251.h"
#include "ui/InformDescription.h"
#include "ui/MainWindowDescription.h"

namespace ranvel::ui {
namespace {

std::string Utf8(const ControlText& text) {
  std::string utf8 = text::Cp1251ToUtf8(text.cp1251);
  if (text.utf8 != nullptr) utf8 += text.utf8;
  return utf8;
}

struct Read {
  std::string control;
  std::string name;  // empty: its own caption
  std::string description;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << read.control << ": \"" << read.name << "\", \"" << read.description << "\"";
}

// What is read of every control of `form` that is named or described.
std::vector<Read> ReadOf(const FormDescription& form) {
  std::vector<Read> reads;
  for (const ControlDescription& control : form.controls) {
    const AccessibleText text = AccessibleTextOf(form, control);
    if (text.name.empty() && text.description.empty()) continue;
    reads.push_back({control.name, Utf8(text.name), Utf8(text.description)});
  }
  return reads;
}

TEST(AccessibleTextTest, MainWindowFieldsByTheirLabelsUnitsAndGroup) {
  EXPECT_EQ(ReadOf(MainWindowForm()), (std::vector<Read>{
                                          {"cbPort", "COM-порт:", ""},
                                          {"eReady", "COM-порт:", ""},
                                          {"eBx", "Bx", "мкТл"},
                                          {"eBy", "By", "мкТл"},
                                          {"eBz", "Bz", "мкТл"},
                                          {"eB", "B", "мкТл"},
                                      }));
}

TEST(AccessibleTextTest, InformationWindowIsReadByItsOwnTexts) {
  EXPECT_EQ(ReadOf(InformForm()), std::vector<Read>{});
}

using K = ControlKind;

const ControlDescription kControls[] = {
    {.name = "gbOne",
     .kind = K::kGroupBox,
     .parent = nullptr,
     .rect = {0, 0, 100, 100},
     .caption = "One"},
    {.name = "lOne",
     .kind = K::kLabel,
     .parent = "gbOne",
     .rect = {0, 20, 10, 10},
     .caption = "label of one"},
    {.name = "gbTwo",
     .kind = K::kGroupBox,
     .parent = nullptr,
     .rect = {0, 100, 100, 100},
     .caption = "Two"},
    // The label before it stands in another group.
    {.name = "eTwo", .kind = K::kEdit, .parent = "gbTwo", .rect = {0, 20, 10, 10}, .caption = {}},
    {.name = "lTwo",
     .kind = K::kLabel,
     .parent = "gbTwo",
     .rect = {20, 20, 10, 10},
     .caption = "unit"},
    // The label before it is another field's description, and names it.
    {.name = "eThree", .kind = K::kEdit, .parent = "gbTwo", .rect = {0, 40, 10, 10}, .caption = {}},
    {.name = "bFour",
     .kind = K::kButton,
     .parent = nullptr,
     .rect = {0, 200, 10, 10},
     .caption = "Four",
     .tabStop = true},
    // In no group, with no label before it.
    {.name = "cbFive",
     .kind = K::kComboBox,
     .parent = nullptr,
     .rect = {0, 220, 10, 10},
     .caption = {}},
};

const FormDescription kForm = TestForm(kControls);

TEST(AccessibleTextTest, LabelsCountOnlyInTheFieldsOwnGroup) {
  EXPECT_EQ(ReadOf(kForm), (std::vector<Read>{
                               {"eTwo", "Two", "unit"},
                               {"eThree", "unit", ""},
                           }));
}

}  // namespace
}  // namespace ranvel::ui
