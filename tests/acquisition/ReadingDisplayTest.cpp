// Extraction: what the four fields show for a frame, and the number rule.
#include "acquisition/ReadingDisplay.h"

#include <clocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "acquisition/FrameReader.h"
#include "tests/support/LogicFixture.h"

namespace ranvel {
namespace {

using ::testing::ElementsAre;
using Write = testing::RecordingOutput::Write;

// No case's frame contains this text, and it is not a number, so a field that still shows it was
// left alone by ShowResult().
constexpr char kOld[] = "old";

// One frame and the four texts expected after it. `name` becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct FrameCase {
  const char* name;
  const char* frame;
  // What each field shows afterwards; kOld where it stays as it was.
  const char* bx;
  const char* by;
  const char* bz;
  const char* b;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ShowResultTest : public testing::LogicFixture,
                       public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ShowResultTest, FieldsShowTheCutNumbers) {
  const FrameCase& c = GetParam();
  // All four start from the same marker, so a field that is skipped can be told from one that is
  // emptied.
  out.bx = out.by = out.bz = out.b = kOld;
  // ShowResult() takes its frame from FrameText, so no port or poll is needed here.
  FrameText = c.frame;
  ShowResult();
  EXPECT_EQ(out.bx, c.bx);
  EXPECT_EQ(out.by, c.by);
  EXPECT_EQ(out.bz, c.bz);
  EXPECT_EQ(out.b, c.b);
}

// Together the rows fix how a value is cut. Up to one space after "Bx:", "By:" or "Bz:" is dropped
// and up to two after "B:": "Bx:  -12.3" gives " -12.3", while "B:   21.3" gives " 21.3". The
// value must then end at a space, so "B: 4.5" at the very end of a frame is not shown. Eight
// characters still fit ("12345.67"), nine do not ("123456.78").
INSTANTIATE_TEST_SUITE_P(
    Frames, ShowResultTest,
    ::testing::Values(
        FrameCase{"Spaced", "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 ", "12.34", "-5.678",
                  "+0.005", "13.07"},
        FrameCase{"Unspaced", "Bx:12.345 By:-1.234 Bz:+0.005 B: 12.346 ", "12.345", "-1.234",
                  "+0.005", "12.346"},
        FrameCase{"ExtraSpaceStaysInTheValue", "Bx:  -12.3 By:  -12.3 Bz:  -12.3 B:   21.3 ",
                  " -12.3", " -12.3", " -12.3", " 21.3"},
        FrameCase{"FourCharacterValues", "Bx: 1.23 By: 4.56 Bz: 7.89 B: 1.01 ", "1.23", "4.56",
                  "7.89", "1.01"},
        FrameCase{"MagnitudeWithoutSpace", "Bx: 12.34 By: 12.34 Bz: 12.34 B:48.123 ", "12.34",
                  "12.34", "12.34", "48.123"},
        FrameCase{"MissingLabelLeavesItsField", "Bx: 12.34 By: 12.34 B: 12.34 ", "12.34", "12.34",
                  kOld, "12.34"},
        FrameCase{"ShortValue", "Bx: 1.5 By: 7 Bz: -1 B:  0 ", "1.5", "7", "-1", "0"},
        FrameCase{"EightCharacters", "Bx: 12345.67 By: -1234.56 Bz: 1 B: 1 ", "12345.67",
                  "-1234.56", "1", "1"},
        FrameCase{"NineCharactersAreNotCut", "Bx: 123456.78 By: 1 Bz: 1 B: 1 ", kOld, "1", "1",
                  "1"},
        FrameCase{"ValueCutOffAtTheEnd", "Bx: 1 By: 2 Bz: 3 B: 4.5", "1", "2", "3", kOld},
        FrameCase{"OnlySpacesAfterTheLabel", "Bx:          By: 2 Bz: 3 B: 4 ", kOld, "2", "3", "4"},
        FrameCase{"NotANumber", "Bx: 12,34 By: abc Bz: 1e B: 1e+ ", kOld, kOld, kOld, kOld},
        FrameCase{"LabelsInAnyOrder", "B:  9.5 Bz: 3 By: 2 Bx: 1 \r\n", "1", "2", "3", "9.5"},
        FrameCase{"FirstOccurrenceCounts", "Bx: 1 Bx: 2 By: 3 Bz: 4 B: 5 B: 6 ", "1", "3", "4",
                  "5"},
        FrameCase{"NoResultLeavesEverything", "NORESULT", kOld, kOld, kOld, kOld},
        FrameCase{"EmptyFrame", "", kOld, kOld, kOld, kOld}),
    [](const auto& info) { return std::string(info.param.name); });

class ShowResultWrites : public testing::LogicFixture {};

// The same frame twice must give twelve writes, six a call: an unchanged value is emptied and
// written again. The order counts too, with eB last, since the operator session's test takes a
// reading as complete when eB gets its value.
TEST_F(ShowResultWrites, AcceptedValuesAreWrittenAfterEmptyingTheFieldEveryTime) {
  FrameText = "Bx: 1.0 By: x Bz: 2.0 B:  3.0 ";
  ShowResult();
  ShowResult();
  // eBy is absent: "x" is no number, so that field is not even emptied.
  const std::vector<Write> once = {{"eBx", ""},    {"eBx", "1.0"}, {"eBz", ""},
                                   {"eBz", "2.0"}, {"eB", ""},     {"eB", "3.0"}};
  std::vector<Write> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(out.writes, twice);
}

// The Value texts hold what was cut from the frame, before the number rule decides whether a field
// shows it.
TEST_F(ShowResultWrites, KeptTextsFollowEveryExtractionAlsoWhenRejected) {
  FrameText = "Bx: 1.0 By: x Bz: 2.0 B:  3.0 ";
  ShowResult();
  EXPECT_EQ(ValueBx, "1.0");
  EXPECT_EQ(ValueBy, "x");
  EXPECT_EQ(ValueBz, "2.0");
  EXPECT_EQ(ValueB, "3.0");

  // Labels missing from this frame give empty texts, not those of the frame before, and "1,5" is
  // kept although no field takes it.
  FrameText = "Bx: 1,5 B: 4 ";
  ShowResult();
  EXPECT_EQ(ValueBx, "1,5");
  EXPECT_EQ(ValueBy, "");
  EXPECT_EQ(ValueBz, "");
  EXPECT_EQ(ValueB, "4");

  FrameText = "NORESULT";
  ShowResult();
  EXPECT_EQ(ValueB, "4") << "NORESULT extracts nothing";
}

struct NumberCase {
  const char* text;
  bool number;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// IsNumber() needs only its text, so this does without the logic fixture.
class NumberRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, AcceptsExactlyTheNumberForms) {
  // The quotes make spaces at either end visible in a failure message.
  EXPECT_EQ(IsNumber(GetParam().text), GetParam().number) << '"' << GetParam().text << '"';
}

// Leading spaces and one sign may come first, but no tab. The mantissa may lack digits altogether
// (".", "E5"), whereas an "e" needs at least one digit after it. Nothing may follow, not even a
// space. "2e4932" is far beyond a double's range, so the form decides and not the converted value.
INSTANTIATE_TEST_SUITE_P(Texts, NumberRule,
                         ::testing::Values(NumberCase{"12.34", true}, NumberCase{"-5.678", true},
                                           NumberCase{"+0.005", true}, NumberCase{"  21.3", true},
                                           NumberCase{".", true}, NumberCase{"+.", true},
                                           NumberCase{"12.", true}, NumberCase{".5", true},
                                           NumberCase{"E5", true}, NumberCase{"1e-7", true},
                                           NumberCase{"-2E+10", true}, NumberCase{"2e4932", true},
                                           NumberCase{"", false}, NumberCase{"   ", false},
                                           NumberCase{"-", false}, NumberCase{"+", false},
                                           NumberCase{"1e", false}, NumberCase{"1e+", false},
                                           NumberCase{"12.34 ", false}, NumberCase{"\t12", false},
                                           NumberCase{"12,34", false}, NumberCase{"1.2.3", false},
                                           NumberCase{"--1", false}, NumberCase{"0x10", false},
                                           NumberCase{"1.0 By:", false}, NumberCase{"e", false}));

TEST(NumberRuleLocale, DoesNotDependOnTheLocale) {
  // A null name only asks for the current locale. The answer is copied because later setlocale
  // calls may overwrite it.
  const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "C.UTF-8"}) {
    // A locale that is not installed gives null and changes nothing, so it is passed over.
    if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
    // German and Russian write a decimal comma, so a check built on strtod would turn both answers
    // round there.
    EXPECT_TRUE(IsNumber("12.34")) << name;
    EXPECT_FALSE(IsNumber("12,34")) << name;
  }
  // The locale belongs to the whole process, so later tests would inherit it. The checks above are
  // EXPECTs, which let a failure still reach this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace ranvel
