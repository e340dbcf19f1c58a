// The one rule for texts wider in the system's face than in the designed
// one, on a face of fixed widths: a character is half as wide in pixels as
// the font's size in points. Which texts must fit, and the size found.
#include "ui/TextFit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/forms/TestForm.h"

namespace ranvel::ui {
namespace {

using K = ControlKind;

double Width(const ControlText& text, double points) {
  const std::size_t chars =
      text.cp1251.size() + (text.utf8 != nullptr ? std::strlen(text.utf8) : 0);
  return static_cast<double>(chars) * points / 2;
}

struct FitCase {
  const char* name;
  ControlDescription control;  // with an ample control beside it
  double points;               // the size found
};

void PrintTo(const FitCase& fitCase, std::ostream* out) { *out << fitCase.name; }

class FitCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitCases, LargestSizeAtWhichEveryTextFits) {
  const ControlDescription controls[] = {
      {.name = "lAmple",
       .kind = K::kLabel,
       .parent = nullptr,
       .rect = {0, 0, 200, 20},
       .caption = "ample"},
      GetParam().control,
  };
  const FormDescription form = TestForm(controls);
  const double points =
      FittingPointSize(form, [](const ControlDescription& control, const ControlText& text,
                                double size) { return Width(text, size) <= control.rect.width; });
  EXPECT_EQ(points, GetParam().points);
}

constexpr ControlDescription Control(K kind, int width, std::string_view caption,
                                     bool readOnly = false, const char* tail = nullptr) {
  return {.name = "cTested",
          .kind = kind,
          .parent = nullptr,
          .rect = {0, 40, width, 20},
          .caption = caption,
          .captionUtf8 = tail,
          .readOnly = readOnly};
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FitCases,
    ::testing::Values(
        // 8 characters at 8 pt: 32 px.
        FitCase{"FitsAsDesigned", Control(K::kLabel, 32, "abcdefgh"), 8.0},
        FitCase{"OnePixelShortOneStepSmaller", Control(K::kLabel, 31, "abcdefgh"), 7.75},
        FitCase{"GroupCaption", Control(K::kGroupBox, 28, "abcdefgh"), 7.0},
        FitCase{"ButtonCaption", Control(K::kButton, 30, "abcdefgh"), 7.5},
        FitCase{"CloseButtonCaption", Control(K::kCloseButton, 30, "abcdefgh"), 7.5},
        // A value field must show an eight-character value whole.
        FitCase{"ValueFieldSample", Control(K::kEdit, 28, {}, true), 7.0},
        // The status field and the port list show no design's texts.
        FitCase{"StatusFieldNotAsked", Control(K::kEdit, 1, {}), 8.0},
        FitCase{"PortListNotAsked", Control(K::kComboBox, 1, {}), 8.0},
        FitCase{"EmptyLabelNotAsked", Control(K::kLabel, 0, {}), 8.0},
        // A contact line with the build's own text after its prefix.
        FitCase{"ContactLineWithItsTail", Control(K::kLabel, 21, "ab", false, "cdef"), 7.0},
        FitCase{"NothingFitsTheSmallest", Control(K::kLabel, 1, "abcdefgh"), 6.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFitTest, EachSizeIsAskedForEveryTextBeforeTheNextSmallerOne) {
  const ControlDescription controls[] = {
      {.name = "lA", .kind = K::kLabel, .parent = nullptr, .rect = {0, 0, 10, 10}, .caption = "a"},
      {.name = "eB",
       .kind = K::kEdit,
       .parent = nullptr,
       .rect = {0, 20, 10, 10},
       .caption = {},
       .readOnly = true},
      {.name = "lC", .kind = K::kLabel, .parent = nullptr, .rect = {0, 40, 10, 10}, .caption = "c"},
  };
  const FormDescription form = TestForm(controls);
  std::vector<std::string> asked;
  const double points = FittingPointSize(
      form, [&](const ControlDescription& control, const ControlText& text, double size) {
        asked.push_back(std::string(control.name) + "@" + std::to_string(size).substr(0, 4) + ":" +
                        std::string(text.cp1251));
        return size <= 7.5 || control.name != std::string_view("lC");
      });
  EXPECT_EQ(points, 7.5);
  EXPECT_EQ(asked, (std::vector<std::string>{"lA@8.00:a", "eB@8.00:12345678", "lC@8.00:c",
                                             "lA@7.75:a", "eB@7.75:12345678", "lC@7.75:c",
                                             "lA@7.50:a", "eB@7.50:12345678", "lC@7.50:c"}));
}

}  // namespace
}  // namespace ranvel::ui
