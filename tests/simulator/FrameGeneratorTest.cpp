// Generated frames: the instrument's layouts, values the program's
// extraction shows unchanged, and a magnitude that fits its components.
#include "simulator/FrameGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "tests/support/LogicFixture.h"

namespace ranvel::sim {
namespace {

struct Parsed {
  std::string bx, by, bz, b;
};

// The frame grammar of each layout; nothing else may stand in a frame.
std::optional<Parsed> Parse(const std::string& frame, Layout layout) {
  static const std::regex spaced(
      R"(Bx: ([+-]\d+\.\d{3}) By: ([+-]\d+\.\d{3}) Bz: ([+-]\d+\.\d{3}) B:  (\d+\.\d{3}) \r\n)");
  static const std::regex compact(
      R"(Bx:([+-]\d+\.\d{3}) By:([+-]\d+\.\d{3}) Bz:([+-]\d+\.\d{3}) B: (\d+\.\d{3}) \r\n)");
  std::smatch m;
  if (!std::regex_match(frame, m, layout == Layout::kCompact ? compact : spaced))
    return std::nullopt;
  return Parsed{m[1], m[2], m[3], m[4]};
}

// The instrument's rule for where a value ends, position by position: the
// value starts after the label and one space (two for "B:"), and ends at the
// last space 4 to 8 characters after its start. A frame that satisfies it
// and the program's own extraction alike is read the same by both.
std::string CutByPosition(const std::string& frame, const std::string& label) {
  const std::size_t p = frame.find(label);
  if (p == std::string::npos) return {};
  const std::size_t s = frame.size() > p + 3 && frame[p + 3] == ' ' ? p + 4 : p + 3;
  for (std::size_t i = 8; i >= 4; --i)
    if (s + i < frame.size() && frame[s + i] == ' ') return frame.substr(s, i);
  return {};
}

class GeneratedFrames : public testing::LogicFixture,
                        public ::testing::WithParamInterface<Layout> {};

TEST_P(GeneratedFrames, MatchTheGrammarAndAreShownAsWritten) {
  FrameGenerator generator(7, GetParam());
  std::string frame = generator.Next(10);
  for (int i = 0; i < 500; ++i) {
    const std::string next = generator.Next(10);
    SCOPED_TRACE(frame);
    ASSERT_LE(frame.size(), 64u);
    const std::optional<Parsed> parsed = Parse(frame, GetParam());
    ASSERT_TRUE(parsed);
    for (const std::string* value : {&parsed->bx, &parsed->by, &parsed->bz, &parsed->b})
      EXPECT_LE(value->size(), 8u);

    // A 64-byte read that starts with the frame runs on into the next one.
    FrameText = (frame + next).substr(0, 64);
    ShowResult();
    EXPECT_EQ(out.bx, parsed->bx);
    EXPECT_EQ(out.by, parsed->by);
    EXPECT_EQ(out.bz, parsed->bz);
    EXPECT_EQ(out.b, parsed->b);
    EXPECT_EQ(CutByPosition(FrameText, "Bx:"), parsed->bx);
    EXPECT_EQ(CutByPosition(FrameText, "By:"), parsed->by);
    EXPECT_EQ(CutByPosition(FrameText, "Bz:"), parsed->bz);
    EXPECT_EQ(CutByPosition(FrameText, "B:"), parsed->b);

    const Field written{std::stod(parsed->bx), std::stod(parsed->by), std::stod(parsed->bz)};
    EXPECT_NEAR(std::stod(parsed->b), Magnitude(written), 0.0005 + 1e-9);
    frame = next;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GeneratedFrames,
                         ::testing::Values(Layout::kSpaced, Layout::kCompact),
                         [](const auto& info) {
                           return info.param == Layout::kSpaced ? "Spaced" : "Compact";
                         });

TEST(FormatValue, ThreeDecimalsAndAPlainZero) {
  struct Case {
    double value;
    bool withSign;
    const char* text;
  };
  for (const Case& c : {Case{12.3456, true, "+12.346"}, Case{-5.678, true, "-5.678"},
                        Case{0.0004, true, "+0.000"}, Case{-0.0004, true, "+0.000"},
                        Case{-99.999, true, "-99.999"}, Case{13.07, false, "13.070"}}) {
    EXPECT_EQ(FormatValue(c.value, c.withSign), c.text) << c.value;
  }
}

TEST(FormatFrame, LargestFieldFitsEightCharacters) {
  const std::string frame = FormatFrame({-99.999, 99.999, -99.999}, Layout::kSpaced);
  EXPECT_EQ(frame, "Bx: -99.999 By: +99.999 Bz: -99.999 B:  173.203 \r\n");
}

TEST(FrameGenerator, SameSeedSameFramesOtherSeedOthers) {
  FrameGenerator a(42, Layout::kSpaced), b(42, Layout::kSpaced), c(43, Layout::kSpaced);
  bool differs = false;
  for (int i = 0; i < 20; ++i) {
    const std::string frame = a.Next(10);
    EXPECT_EQ(frame, b.Next(10));
    differs = differs || frame != c.Next(10);
  }
  EXPECT_TRUE(differs);
}

TEST(FrameGenerator, AlternateLayoutTakesTurns) {
  FrameGenerator generator(1, Layout::kAlternate);
  for (int i = 0; i < 6; ++i) {
    const std::string frame = generator.Next(10);
    EXPECT_TRUE(Parse(frame, i % 2 == 0 ? Layout::kSpaced : Layout::kCompact)) << frame;
  }
}

TEST(FrameGenerator, FieldChangesSlowlyButDoesChange) {
  FrameGenerator generator(5, Layout::kSpaced);
  double previous = std::stod(Parse(generator.Next(10), Layout::kSpaced)->bx);
  double lowest = previous, highest = previous;
  for (int i = 0; i < 600; ++i) {  // a minute at 10 frames a second
    const double bx = std::stod(Parse(generator.Next(10), Layout::kSpaced)->bx);
    EXPECT_LT(std::abs(bx - previous), 0.5);
    lowest = std::min(lowest, bx);
    highest = std::max(highest, bx);
    previous = bx;
  }
  EXPECT_GT(highest - lowest, 1.0);
}

}  // namespace
}  // namespace ranvel::sim
