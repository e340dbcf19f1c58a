// The command line: what each option sets, and what is refused.
#include "simulator/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "simulator/EscapedText.h"

namespace ranvel::sim {
namespace {

// Feeds argument lists to ParseOptions and checks the variant that comes back: an Options with the
// right fields set, or an OptionError whose message names the trouble. Two tables drive most of
// it. Each row becomes a test of its own, named after the row, and carries either a predicate on
// the Options or a fragment of the expected message. The escapes that --text accepts and the
// wording of the usage text are tested directly at the end. The tests share no state and need no
// order.
std::variant<Options, OptionError> Parse(std::initializer_list<std::string_view> args) {
  return ParseOptions(std::vector<std::string_view>(args));
}

TEST(ParseOptions, NothingGivenMeansTheUsualInstrument) {
  // If the empty list were refused, std::get would throw and the test would fail here.
  const Options o = std::get<Options>(Parse({}));
  EXPECT_EQ(o.content, Content::kField);
  EXPECT_EQ(o.rate, 10);
  EXPECT_EQ(o.layout, Layout::kSpaced);
  EXPECT_TRUE(o.name.empty());
  EXPECT_FALSE(o.seed || o.count || o.vanishAfter);
  EXPECT_FALSE(o.nul || o.midLine || o.burst || o.failOnInput || o.exitWithParent || o.printStart ||
               o.help);
}

struct GoodCase {
  const char* name;
  std::vector<std::string_view> args;
  // A predicate instead of a complete expected Options: a row states just the fields it is about
  // and leaves the others unchecked.
  std::function<bool(const Options&)> holds;
};

// GoogleTest finds this by argument-dependent lookup and names the row in its output; without it
// the struct would be printed as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, SetWhatTheySay) {
  const auto parsed = ParseOptions(GetParam().args);
  // The message is evaluated just when the assertion fails, which is when the variant holds an
  // OptionError, so this std::get does not throw.
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
  EXPECT_TRUE(GetParam().holds(std::get<Options>(parsed)));
}

// The seed is 2^64 - 1, which a signed 64-bit type or a double could not carry exactly. The raw
// string hands over backslashes as typed on a command line, while the expected text holds a real
// CR and LF. The help row repeats --noise with --nul, a pair refused in the table of bad options,
// to show that --help is honoured all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodOptions,
    ::testing::Values(
        GoodCase{"Name", {"--name", "COM7"}, [](auto& o) { return o.name == "COM7"; }},
        GoodCase{"ValueAfterEquals", {"--name=COM7"}, [](auto& o) { return o.name == "COM7"; }},
        GoodCase{"RuntimeDir",
                 {"--runtime-dir", "/tmp/x"},
                 [](auto& o) { return o.runtimeDir == "/tmp/x"; }},
        GoodCase{"Device",
                 {"--device", "/dev/ttyUSB1", "--noise"},
                 [](auto& o) { return o.device == "/dev/ttyUSB1" && o.name.empty(); }},
        GoodCase{"FractionalRate", {"--rate", "0.5"}, [](auto& o) { return o.rate == 0.5; }},
        GoodCase{"Seed",
                 {"--seed=18446744073709551615"},
                 [](auto& o) { return o.seed == 18446744073709551615ull; }},
        GoodCase{"Layout",
                 {"--layout", "compact"},
                 [](auto& o) { return o.layout == Layout::kCompact; }},
        GoodCase{"Noise",
                 {"--noise", "--burst"},
                 [](auto& o) { return o.content == Content::kNoise && o.burst; }},
        GoodCase{"Silence",
                 {"--silence", "--vanish-after", "2.5"},
                 [](auto& o) { return o.content == Content::kSilence && o.vanishAfter == 2.5; }},
        GoodCase{"TextWithEscapes",
                 {"--text", R"(Bx: 1\r\n)"},
                 [](auto& o) { return o.content == Content::kText && o.text == "Bx: 1\r\n"; }},
        GoodCase{"File",
                 {"--file", "frames.txt", "--count", "3"},
                 [](auto& o) { return o.content == Content::kFile && o.count == 3u; }},
        GoodCase{"Faults", {"--nul", "--mid-line"}, [](auto& o) { return o.nul && o.midLine; }},
        GoodCase{"WholeFrames", {"--whole"}, [](auto& o) { return o.whole; }},
        GoodCase{"Checks",
                 {"--fail-on-input", "--exit-with-parent"},
                 [](auto& o) { return o.failOnInput && o.exitWithParent; }},
        GoodCase{"HelpWinsOverConflicts",
                 {"--noise", "--nul", "--help"},
                 [](auto& o) { return o.help; }}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
  const char* name;
  std::vector<std::string_view> args;
  // Looked for as a substring, so the wording around it may change without touching the table.
  const char* says;  // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithTheReason) {
  const auto parsed = ParseOptions(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
  EXPECT_NE(std::get<OptionError>(parsed).message.find(GetParam().says), std::string::npos)
      << std::get<OptionError>(parsed).message;
}

// "10x" shows that a number must take up the whole value, not just its start. The overlong name
// has 17 characters; the row does not pin down where the limit lies.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(BadCase{"Unknown", {"--frobnicate"}, "unknown option --frobnicate"},
                      BadCase{"Positional", {"COM7"}, "unknown option COM7"},
                      BadCase{"MissingValue", {"--rate"}, "--rate wants a value"},
                      BadCase{"ZeroRate", {"--rate", "0"}, "--rate"},
                      BadCase{"RateNotANumber", {"--rate", "10x"}, "--rate"},
                      BadCase{"NameWithSlash", {"--name", "../COM7"}, "--name"},
                      BadCase{"NameTooLong", {"--name", "COM12345678901234"}, "--name"},
                      BadCase{"NegativeSeed", {"--seed", "-1"}, "--seed"},
                      BadCase{"Layout", {"--layout", "wide"}, "--layout"},
                      BadCase{"CountZero", {"--count", "0"}, "--count"},
                      BadCase{"NegativeVanish", {"--vanish-after", "-1"}, "--vanish-after"},
                      BadCase{"UnknownEscape", {"--text", R"(Bx\q)"}, "escape"},
                      BadCase{"EmptyText", {"--text", ""}, "--text"},
                      BadCase{"TwoContents", {"--noise", "--text", "Bx"}, "exclude"},
                      BadCase{"NulOnNoise", {"--noise", "--nul"}, "--nul"},
                      BadCase{"CountOnSilence", {"--silence", "--count", "2"}, "--silence"},
                      BadCase{"EmptyDevice", {"--device", ""}, "--device"},
                      BadCase{"DeviceAndName",
                              {"--device", "/dev/ttyS1", "--name", "COM7"},
                              "--name and --runtime-dir do not apply"},
                      BadCase{"DeviceAndFolder",
                              {"--device", "/dev/ttyS1", "--runtime-dir", "/x"},
                              "--name and --runtime-dir do not apply"}),
    [](const auto& info) { return info.param.name; });

TEST(Unescape, ReadsEachEscapeAndRefusesUnfinishedOnes) {
  EXPECT_EQ(Unescape(R"(a\r\n\t\\b)"), std::optional<std::string>("a\r\n\t\\b"));
  // The expected string is built from single characters because it starts with a NUL, where a
  // string made from a plain literal would end. Fourteen characters of input give four bytes; hex
  // digits may be in either case.
  EXPECT_EQ(Unescape(R"(\0\x42\x7f\xFF)"), std::optional<std::string>({'\0', 'B', '\x7f', '\xff'}));
  EXPECT_EQ(Unescape("plain"), std::optional<std::string>("plain"));
  // A backslash with nothing after it, \x with no digit, with one digit or with a wrong one, and a
  // letter that is no escape.
  for (const char* bad : {R"(\)", R"(ab\)", R"(\x)", R"(\x4)", R"(\xg0)", R"(\q)"})
    EXPECT_FALSE(Unescape(bad)) << bad;
}

}  // namespace
}  // namespace ranvel::sim

namespace ranvel::sim {
namespace {

// Each option's text runs over the indented lines below it; its last line
// must not break off in mid-sentence.
TEST(UsageText, NoOptionsTextBreaksOff) {
  // The word must be the last on the line and stand after a space or at the line's start, so
  // "band" does not count as "and".
  static const std::regex kCutOff(R"((^| )(the|a|an|to|when|goes|of|and|or|with|is|as)$)");
  std::istringstream usage(UsageText());
  std::string line, option, last;
  std::vector<std::string> unfinished;
  while (std::getline(usage, line)) {
    // rfind with position 0 tests only the line's start. Two spaces and a dash open an option; a
    // more deeply indented line continues the text.
    const bool starts = line.rfind("  -", 0) == 0;
    // A new option or an empty line shows that the text before it is complete, and last still
    // holds its final line. The check therefore has to come before option and last are overwritten
    // below.
    if ((starts || line.empty()) && !option.empty()) {
      if (std::regex_search(last, kCutOff)) unfinished.push_back(option);
      option.clear();
    }
    // The search starts at 2 to skip the indent, so "  --rate N  text" is cut to "  --rate N".
    // Without a double space the whole line is kept.
    if (starts) option = line.substr(0, line.find("  ", 2));
    last = line;
  }
  // Comparing with an empty list makes a failure print every option that was collected.
  EXPECT_EQ(unfinished, std::vector<std::string>{});
}

}  // namespace
}  // namespace ranvel::sim
