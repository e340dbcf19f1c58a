// The windows' description, as both front ends draw it: every control
// within its group box and its form, each group's controls right after it,
// unique names, the Tab order of the controls that take the focus, and each
// value field between the label that names it and its unit.
#include "ui/FormDescription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "text/Cp1251.h"
#include "ui/InformDescription.h"
#include "ui/MainWindowDescription.h"

namespace ranvel::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One form under test. The form is held as a function, not as a description, so building the
// parameter list doesn't yet ask for the form; the fixture calls it when a test starts.
struct FormCase {
  const char* name;
  const FormDescription& (*form)();
  std::vector<std::string> focusOrder;  // the controls that take the focus, in Tab order
};

// googletest finds this by argument lookup and prints the form's name for a failing case instead
// of the struct's raw bytes.
void PrintTo(const FormCase& formCase, std::ostream* out) { *out << formCase.name; }

class EveryForm : public ::testing::TestWithParam<FormCase> {
 protected:
  // Bound anew for each test, as googletest makes a fresh fixture every time. It is a reference,
  // so pointers from FindControl can be compared with addresses of its controls.
  const FormDescription& form = GetParam().form();

  // Where `name` stands in the Tab order; -1 when the form lacks it.
  int IndexOf(const char* name) const {
    // The index in the controls list is the Tab order. Names are compared as text, since equal
    // literals may have different addresses.
    for (std::size_t i = 0; i < form.controls.size(); ++i)
      if (std::string_view(form.controls[i].name) == name) return static_cast<int>(i);
    return -1;
  }
};

// Whether `inner`, measured from its container's corner, has a size and fits. Touching the far
// edge is allowed: left 8 and width 73 end at 81, which fits a width of 81 but not 80.
bool Inside(const Rect& inner, int width, int height) {
  return inner.left >= 0 && inner.top >= 0 && inner.width > 0 && inner.height > 0 &&
         inner.left + inner.width <= width && inner.top + inner.height <= height;
}

TEST_P(EveryForm, NamesAreUniqueAndNameTheForm) {
  // Seeded with the form's own name, so a control named like its form counts as a duplicate too.
  std::set<std::string> names = {form.name};
  for (const ControlDescription& control : form.controls)
    EXPECT_TRUE(names.insert(control.name).second) << control.name << " twice";
  EXPECT_EQ(std::string(form.name), GetParam().name);
}

// One pass in list order is enough: a child must belong to the group box met last, so a child
// listed before its group or after another top-level control fails.
TEST_P(EveryForm, EachGroupsControlsFollowItAndLieInsideIt) {
  const ControlDescription* group = nullptr;  // the group box last met
  for (const ControlDescription& control : form.controls) {
    SCOPED_TRACE(control.name);
    if (control.parent == nullptr) {
      EXPECT_TRUE(Inside(control.rect, form.clientWidth, form.clientHeight));
      // A top-level control that is no group box ends the current group, so a child listed after
      // it matches nothing.
      group = control.kind == ControlKind::kGroupBox ? &control : nullptr;
      continue;
    }
    // Asserted before use, because a parent name that matches no control gives null and the lines
    // below dereference it.
    const ControlDescription* parent = FindControl(form, control.parent);
    ASSERT_NE(parent, nullptr) << "no parent " << control.parent;
    EXPECT_EQ(parent->kind, ControlKind::kGroupBox);
    // Compares addresses, which works because both point into the same controls list; the loop
    // must keep taking controls by reference.
    EXPECT_EQ(parent, group) << "not right after its group " << control.parent;
    EXPECT_TRUE(Inside(control.rect, parent->rect.width, parent->rect.height));
    EXPECT_TRUE(Inside(RectInForm(form, control), form.clientWidth, form.clientHeight));
  }
}

TEST_P(EveryForm, FocusGoesFirstToTheFirstControlInTabOrder) {
  std::vector<std::string> stops;
  for (const ControlDescription& control : form.controls) {
    if (!control.tabStop) continue;
    stops.push_back(control.name);
    EXPECT_TRUE(control.enabled) << control.name;
    EXPECT_NE(control.kind, ControlKind::kLabel) << control.name;
    EXPECT_NE(control.kind, ControlKind::kGroupBox) << control.name;
  }
  EXPECT_THAT(stops, ElementsAreArray(GetParam().focusOrder));
  // Stops the test here when nothing takes the focus, as front() on an empty vector is undefined.
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(form.firstFocus, stops.front());
}

TEST_P(EveryForm, WhatShowsACaptionHasOneAndFieldsStartEmpty) {
  for (const ControlDescription& control : form.controls) {
    SCOPED_TRACE(control.name);
    // A caption may come from either text, and a null or empty UTF-8 part counts as none.
    const bool hasCaption =
        !control.caption.empty() || (control.captionUtf8 != nullptr && *control.captionUtf8);
    switch (control.kind) {
      case ControlKind::kEdit:
      case ControlKind::kComboBox: EXPECT_FALSE(hasCaption); break;
      // A newly added control kind lands here and must have a caption unless it gets its own case.
      default: EXPECT_TRUE(hasCaption); break;
    }
  }
  EXPECT_FALSE(form.caption.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EveryForm,
    ::testing::Values(FormCase{"fRanvel", &MainWindowForm, {"bbExit", "bInfo", "cbPort", "bRead"}},
                      FormCase{"fInform", &InformForm, {"BitBtn1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixture of its own, so its tests run for the main window alone. The tests of EveryForm are not
// repeated under it.
class MainWindow : public EveryForm {};

// A screen reader reads a field by the label right before it in Tab order.
TEST_P(MainWindow, EachValueFieldStandsBetweenItsLabelAndItsUnit) {
  const struct {
    const char* label;
    const char* field;
    const char* unit;
  } rows[] = {{"lBx", "eBx", "lBx_01"},
              {"lBy", "eBy", "lBy_01"},
              {"lBz", "eBz", "lBz_01"},
              {"lB", "eB", "lB_01"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    const int field = IndexOf(row.field);
    // Rules out a missing field (-1), which would become a huge index below, and a field at 0,
    // where a missing label's -1 would equal field - 1 and pass.
    ASSERT_GE(field, 1);
    EXPECT_EQ(IndexOf(row.label), field - 1);
    EXPECT_EQ(IndexOf(row.unit), field + 1);
    const ControlDescription& value = form.controls[static_cast<std::size_t>(field)];
    EXPECT_TRUE(value.readOnly);
    EXPECT_TRUE(value.enabled);
    EXPECT_FALSE(value.tabStop);
    EXPECT_EQ(value.kind, ControlKind::kEdit);
  }
}

TEST_P(MainWindow, StartStopIsTheOnlyDefaultButtonAndTheStatusFieldIsDisabled) {
  std::vector<std::string> defaults;
  for (const ControlDescription& control : form.controls)
    if (control.defaultButton) defaults.push_back(control.name);
  // Matches the whole list, so a second default button fails as surely as none.
  EXPECT_THAT(defaults, ElementsAre("bRead"));
  const ControlDescription* status = FindControl(form, "eReady");
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->enabled);
  EXPECT_FALSE(status->tabStop);
}

// The Tab order of the Parts: Off, Info, the port group, the readings.
TEST_P(MainWindow, GroupsStandInTabOrder) {
  std::vector<std::string> topLevel;
  for (const ControlDescription& control : form.controls)
    if (control.parent == nullptr) topLevel.push_back(control.name);
  EXPECT_THAT(topLevel, ElementsAre("bbExit", "bInfo", "gbCOMport", "gbIndicator"));
}

// The focus order stays empty because no test of this fixture reads it.
INSTANTIATE_TEST_SUITE_P(Forms, MainWindow,
                         ::testing::Values(FormCase{"fRanvel", &MainWindowForm, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InformWindow, GroupsStandInTabOrderAfterTheButton) {
  std::vector<std::string> topLevel;
  for (const ControlDescription& control : InformForm().controls)
    if (control.parent == nullptr) topLevel.push_back(control.name);
  EXPECT_THAT(topLevel, ElementsAre("BitBtn1", "gbErrors", "gbContact", "gbRules", "gbProgram"));
}

// The near misses are a shared beginning ("e") and a longer name ("eBxx"), so a prefix match in
// either direction would show.
TEST(FindControl, FindsByExactNameOnly) {
  const FormDescription& form = MainWindowForm();
  ASSERT_NE(FindControl(form, "eB"), nullptr);
  EXPECT_EQ(std::string(FindControl(form, "eB")->name), "eB");
  EXPECT_EQ(FindControl(form, "e"), nullptr);
  EXPECT_EQ(FindControl(form, "eBxx"), nullptr);
  EXPECT_EQ(FindControl(form, "fRanvel"), nullptr);  // the form is no control of its own
  EXPECT_EQ(FindControl(form, ""), nullptr);
}

// A control and the rectangle expected in the form's client area, not in its group.
struct InFormCase {
  const char* control;
  Rect rect;
};

void PrintTo(const InFormCase& c, std::ostream* out) { *out << c.control; }

class RectInMainWindow : public ::testing::TestWithParam<InFormCase> {};

// A child's offset is added to its group's: 8, 96 inside a group at 160, 8 gives 168, 104, with
// the size unchanged. Top-level controls such as bbExit keep their own rectangle.
TEST_P(RectInMainWindow, MovesByTheGroupsOrigin) {
  const FormDescription& form = MainWindowForm();
  const ControlDescription* control = FindControl(form, GetParam().control);
  ASSERT_NE(control, nullptr);
  const Rect rect = RectInForm(form, *control);
  const Rect& expected = GetParam().rect;
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.top, expected.top);
  EXPECT_EQ(rect.width, expected.width);
  EXPECT_EQ(rect.height, expected.height);
}

INSTANTIATE_TEST_SUITE_P(Controls, RectInMainWindow,
                         ::testing::Values(InFormCase{"bbExit", {168, 152, 73, 25}},
                                           InFormCase{"gbCOMport", {160, 8, 89, 137}},
                                           InFormCase{"eReady", {168, 104, 73, 21}},
                                           InFormCase{"lB_01", {104, 112, 27, 13}}),
                         [](const auto& info) { return std::string(info.param.control); });

}  // namespace
}  // namespace ranvel::ui
