// Which buttons close their form, as its close box does: the buttons of the
// close kind, «Выкл» and «Выход», and no other control of either window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/FormDescription.h"
#include "ui/InformDescription.h"
#include "ui/MainWindowDescription.h"

namespace ranvel::ui {
namespace {

std::vector<std::string> Closing(const FormDescription& form) {
  std::vector<std::string> names;
  for (const ControlDescription& control : form.controls)
    if (ClosesForm(control)) names.push_back(control.name);
  return names;
}

TEST(ClosingTest, OnlyTheCloseKindClosesItsForm) {
  EXPECT_EQ(Closing(MainWindowForm()), std::vector<std::string>{"bbExit"});
  EXPECT_EQ(Closing(InformForm()), std::vector<std::string>{"BitBtn1"});
  // By kind, not by name: a close-kind button of any name closes.
  const ControlDescription renamed = {.name = "bbOther",
                                      .kind = ControlKind::kCloseButton,
                                      .parent = nullptr,
                                      .rect = {0, 0, 1, 1},
                                      .caption = {}};
  const ControlDescription push = {.name = "bbExit",
                                   .kind = ControlKind::kButton,
                                   .parent = nullptr,
                                   .rect = {0, 0, 1, 1},
                                   .caption = {}};
  EXPECT_TRUE(ClosesForm(renamed));
  EXPECT_FALSE(ClosesForm(push));
}

}  // namespace
}  // namespace ranvel::ui
