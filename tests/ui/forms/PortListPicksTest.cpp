// Which changes of the port list's shown entry are picks: what the operator
// does to the list, step by step, and whether cbPortSelect answers it.
#include "ui/PortListPicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranvel::ui {
namespace {

enum class Act {
  kSettled,  // the list rebuilt (shows -1), or its open list closed on what it shows
  kClicked,  // a click on an entry of the open list
  kMoved,    // a key (arrow, page, Home, End, type-ahead, Enter in the open list)
};

struct Step {
  Act act;
  int index;
  bool pick;  // whether the step is a pick (always false for kSettled)
};

struct PicksCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const PicksCase& picksCase, std::ostream* out) { *out << picksCase.name; }

class PicksCases : public ::testing::TestWithParam<PicksCase> {};

TEST_P(PicksCases, EachStepIsAPickOrNot) {
  PortListPicks picks;
  int number = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    switch (step.act) {
      case Act::kSettled: picks.Settled(step.index); break;
      case Act::kClicked: EXPECT_EQ(picks.Clicked(step.index), step.pick); break;
      case Act::kMoved: EXPECT_EQ(picks.Moved(step.index), step.pick); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    List, PicksCases,
    ::testing::Values(
        PicksCase{"ClickAfterRebuild", {{Act::kSettled, -1, false}, {Act::kClicked, 1, true}}},
        // «Ошибка 1»: the port was busy; a click on the entry still shown,
        // in the list open still or opened anew, opens it again.
        PicksCase{"ClickOnTheShownEntryAgain",
                  {{Act::kMoved, 0, true}, {Act::kClicked, 0, true}, {Act::kClicked, 0, true}}},
        PicksCase{"ClickOnTheShownEntryAfterReopening",
                  {{Act::kClicked, 2, true}, {Act::kSettled, -1, false}, {Act::kClicked, 2, true}}},
        PicksCase{"EachKeyStepToAnotherEntry",
                  {{Act::kMoved, 0, true}, {Act::kMoved, 1, true}, {Act::kMoved, 0, true}}},
        // At the end of the list, or type-ahead finding the shown entry.
        PicksCase{"KeyLeavingTheEntryAsItWas",
                  {{Act::kMoved, 3, true}, {Act::kMoved, 3, false}, {Act::kMoved, 3, false}}},
        // Enter in the open list on the entry its steps picked already.
        PicksCase{"EnterOnTheEntryTheStepsPicked",
                  {{Act::kSettled, -1, false}, {Act::kMoved, 0, true}, {Act::kMoved, 0, false}}},
        PicksCase{
            "NoEntryIsNoPick",
            {{Act::kSettled, -1, false}, {Act::kMoved, -1, false}, {Act::kClicked, -1, false}}},
        // A list dismissed that went back to the entry it showed before:
        // no pick, nor by a key that leaves it so.
        PicksCase{"DismissedListWentBack",
                  {{Act::kMoved, 1, true},
                   {Act::kMoved, 2, true},
                   {Act::kSettled, 1, false},
                   {Act::kMoved, 1, false},
                   {Act::kMoved, 2, true}}},
        // After a rebuild the entry shown before is a new pick by a key too.
        PicksCase{"KeyAfterRebuild",
                  {{Act::kMoved, 0, true}, {Act::kSettled, -1, false}, {Act::kMoved, 0, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ranvel::ui
