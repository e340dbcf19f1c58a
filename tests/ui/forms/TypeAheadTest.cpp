// The type-ahead search of the port list: how typed letters make up the
// text searched for, and which entry it finds, Latin and Cyrillic letters
// without case.
#include "ui/TypeAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ranvel::ui {
namespace {

using std::chrono::milliseconds;

struct TypeAheadCase {
  const char* name;
  std::vector<int> pausesMs;  // before each letter
  std::string letters;        // Windows-1251, one letter at a time
  std::string text;           // searched for after the last letter
  int found;                  // after the last letter
};

void PrintTo(const TypeAheadCase& typeAheadCase, std::ostream* out) { *out << typeAheadCase.name; }

class TypeAheadCases : public ::testing::TestWithParam<TypeAheadCase> {};

// Entries: COM1, com10, COM2, LPT1, ПОРТ, ёж.
const std::vector<std::string> kEntries = {"COM1",    "com10", "COM2", "LPT1", "\xCF\xCE\xD0\xD2",
                                           "\xB8\xE6"};

TEST_P(TypeAheadCases, FindsTheFirstEntryThatBeginsWithTheText) {
  const TypeAheadCase& c = GetParam();
  ASSERT_EQ(c.pausesMs.size(), c.letters.size());
  std::chrono::steady_clock::time_point now{};
  TypeAhead typeAhead([&now] { return now; });
  int found = -2;
  for (std::size_t i = 0; i < c.letters.size(); ++i) {
    now += milliseconds(c.pausesMs[i]);
    found = typeAhead.Type(c.letters.substr(i, 1), kEntries);
  }
  EXPECT_EQ(typeAhead.text(), c.text);
  EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, TypeAheadCases,
    ::testing::Values(TypeAheadCase{"OneLetterFirstMatch", {0}, "c", "c", 0},
                      TypeAheadCase{"QuickLettersExtend", {0, 10, 499, 499}, "com1", "com1", 0},
                      TypeAheadCase{"LongerMatchWithoutCase", {0, 1, 1, 1, 1}, "COM10", "COM10", 1},
                      TypeAheadCase{"PauseOf500msStartsAnew", {0, 500}, "cl", "l", 3},
                      TypeAheadCase{"PauseOf499msExtends", {0, 499}, "cl", "cl", -1},
                      TypeAheadCase{"SameLetterAgainFirstMatch", {0, 600}, "cc", "c", 0},
                      TypeAheadCase{"NoEntryBeginsWithIt", {0}, "x", "x", -1},
                      // п, О: Cyrillic without case.
                      TypeAheadCase{"CyrillicWithoutCase", {0, 100}, "\xEF\xCE", "\xEF\xCE", 4},
                      // Ё and ё lie apart from the other letters of the code page.
                      TypeAheadCase{"CapitalYoFindsSmallYo", {0}, "\xA8", "\xA8", 5},
                      // "пр" is not the beginning of "ПОРТ".
                      TypeAheadCase{
                          "CyrillicOtherLetterNoMatch", {0, 1}, "\xEF\xF0", "\xEF\xF0", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ranvel::ui
