// What goes on the line: each content and each fault.
#include "simulator/Transmissions.h"

#include <gtest/gtest.h>

namespace ranvel::sim {
namespace {

using namespace std::string_literals;

// std::get throws when ParseOptions gives anything but Options, so a mistyped argument fails the
// test instead of running with other settings.
Options With(std::initializer_list<std::string_view> args) {
  return std::get<Options>(ParseOptions(std::vector<std::string_view>(args)));
}

TEST(Transmissions, FieldGivesOneFrameAPeriod) {
  Transmissions t(With({}), 1, {});
  const std::string frame = *t.Next();
  EXPECT_EQ(frame.rfind("Bx: ", 0), 0u);
  EXPECT_EQ(frame.substr(frame.size() - 3), " \r\n");
  // The search starts at 1 to pass over the leading "Bx", so a second frame in the same piece
  // would be found.
  EXPECT_EQ(frame.find("Bx", 1), std::string::npos);
}

TEST(Transmissions, NoiseNeverHoldsAFrameStart) {
  Transmissions t(With({"--noise"}), 1, {});
  std::string all;
  for (int i = 0; i < 2000; ++i) all += *t.Next();
  // Looked for in the joined pieces, and as a single byte, so no frame start can form across the
  // seam between two pieces either.
  EXPECT_EQ(all.find('B'), std::string::npos);
  // Still every other byte value, NUL and high bytes included.
  for (int value : {0, int{'A'}, int{'C'}, int{'x'}, 0x80, 0xFF})
    EXPECT_NE(all.find(static_cast<char>(value)), std::string::npos) << value;
}

TEST(Transmissions, SilenceSendsNothing) {
  Transmissions t(With({"--silence"}), 1, {});
  EXPECT_FALSE(t.Next());
}

TEST(Transmissions, TextAndFileGoAsTheyStand) {
  // The raw string holds backslash-r and backslash-n as four characters; the text must come out
  // with a real CR and LF.
  Transmissions text(With({"--text", R"(Bx: 1.2345 \r\n)"}), 1, {});
  EXPECT_EQ(*text.Next(), "Bx: 1.2345 \r\n");
  EXPECT_EQ(*text.Next(), "Bx: 1.2345 \r\n");

  Transmissions file(With({"--file", "f"}), 1, {"one\r\n", "two\n", "three"});
  // The fourth piece is the first line again: the file starts over at its end, and "three" gets no
  // line end added.
  for (const char* expected : {"one\r\n", "two\n", "three", "one\r\n"})
    EXPECT_EQ(*file.Next(), expected);
}

TEST(Transmissions, CountEndsAfterThatManyFrames) {
  Transmissions t(With({"--count", "3"}), 1, {});
  EXPECT_TRUE(t.Next() && t.Next() && t.Next());
  EXPECT_FALSE(t.Next());
  EXPECT_EQ(t.framesTaken(), 3u);
}

TEST(Transmissions, NulStandsBeforeBz) {
  Transmissions t(With({"--nul", "--text", R"(Bx: +1.000 By: +2.000 Bz: +3.000 B:  3.742 \r\n)"}),
                  1, {});
  // The s suffix keeps the whole literal; as a plain C string it would end at the NUL.
  EXPECT_EQ(*t.Next(), "Bx: +1.000 By: +2.000 \0Bz: +3.000 B:  3.742 \r\n"s);
  // Without a "Bz" the NUL goes in the middle: 4 / 2 = 2, after "ab".
  EXPECT_EQ(WithNul("abcd"), "ab\0cd"s);
}

TEST(Transmissions, MidLineStartsInsideAFrameAndThenSendsItWhole) {
  Transmissions t(With({"--mid-line", "--seed", "4"}), 4, {});
  const std::string sent = *t.Next();
  // A second generator with the same seed gives the same frame, so the expected halves can be cut
  // from it.
  const std::string frame = FrameGenerator(4, Layout::kSpaced).Next(10);
  EXPECT_EQ(sent, frame.substr(frame.size() / 2) + frame);
  EXPECT_NE(sent.rfind("Bx", 0), 0u);
}

TEST(Transmissions, BurstIsWholeFramesLongerThanTwoReads) {
  Transmissions t(With({"--burst", "--count", "7"}), 2, {});
  const std::string burst = *t.Next();
  EXPECT_GT(burst.size(), 128u);
  FrameGenerator frames(2, Layout::kSpaced);
  std::string expected;
  while (expected.size() <= 128) expected += frames.Next(10);
  // Frames are added until the total passes 128: at 45 bytes each, 90 is too short and 135 ends
  // the burst, so seven frames go as 3 + 3 + 1.
  EXPECT_EQ(burst, expected);
  // The count is of frames, so the last burst is short.
  const std::string rest = *t.Next() + *t.Next();
  EXPECT_FALSE(t.Next());
  EXPECT_EQ(t.framesTaken(), 7u);
  EXPECT_GT(rest.size(), 0u);
}

TEST(SplitLines, KeepsEachLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\n"), (Lines{"a\r\n", "b\n"}));
  // A last line without a newline is kept as it is.
  EXPECT_EQ(SplitLines("a\nb"), (Lines{"a\n", "b"}));
  EXPECT_EQ(SplitLines("\n\n"), (Lines{"\n", "\n"}));
  EXPECT_EQ(SplitLines(""), Lines{});
}

}  // namespace
}  // namespace ranvel::sim
