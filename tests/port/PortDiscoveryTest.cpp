// Port discovery on the scripted fake: buffer growth, errors, the prefix and
// the splitting of the name buffer.
#include "port/PortDiscovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/EndsWithin.h"
#include "tests/support/LogicFixture.h"
#include "text/Cp1251.h"

namespace ranvel {
namespace {

using platform::Op;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A plain list that records its update bracket.
class RecordingList final : public TextList {
 public:
  // The events show that clearing happens inside the update bracket. Append adds no event, so a
  // listing gives begin, clear, end however many names it finds.
  void BeginUpdate() override { events.push_back("begin"); }
  void EndUpdate() override { events.push_back("end"); }
  void Clear() override {
    events.push_back("clear");
    entries.clear();
  }
  void Append(const std::string& text, const std::string& description) override {
    entries.push_back(text);
    descriptions.push_back(description);
  }

  std::vector<std::string> entries;
  // Within one listing, index i here and in `entries` comes from the same Append call.
  std::vector<std::string> descriptions;
  std::vector<std::string> events;
};

// Builds the block that QueryDosDeviceA delivers: each name ends in a NUL and one more NUL closes
// the list. Names({"COM1"}) is therefore 6 characters long.
std::string Names(std::initializer_list<std::string> names) {
  std::string out;
  for (const std::string& n : names) out += n + '\0';
  return out + '\0';
}

class PortDiscoveryTest : public testing::LogicFixture {
 protected:
  RecordingList list;

  // Discovery's loops (the queries, the message's trimming, the entries)
  // must end: one that does not fails here within seconds.
  void List() {
    using namespace std::chrono_literals;
    // Errors raised by the discovery have to come out through EndsWithin, because the error tests
    // catch them around List().
    testing::EndsWithin(5s, "port discovery", [&] { ListDosDevices(list, "COM"); });
  }

  // Gives the buffer size offered in each query, in call order, which makes the growth steps
  // visible.
  std::vector<platform::DWORD> QuerySizes() const {
    std::vector<platform::DWORD> sizes;
    for (const auto& c : fake.CallsOf(Op::QueryDosDeviceA)) sizes.push_back(c.args[0]);
    return sizes;
  }
};

TEST_F(PortDiscoveryTest, KeepsTheSystemsOrderAndMatchesThePrefixWithCase) {
  // "com1" fails on case and "xCOM4" because the prefix isn't at its start. "COMX" and the bare
  // "COM" pass, since nothing after the prefix is checked, and the repeated "COM3" stays twice.
  fake.names = Names({"COM10", "LPT1", "COM3", "com1", "COMX", "AUX", "COM3", "xCOM4", "COM"});
  list.entries = {"stale"};
  List();
  EXPECT_THAT(list.entries, ElementsAre("COM10", "COM3", "COMX", "COM3", "COM"));
  EXPECT_THAT(list.events, ElementsAre("begin", "clear", "end"));
  EXPECT_THAT(QuerySizes(), ElementsAre(5120u));
}

TEST_F(PortDiscoveryTest, ClearsTheErrorJustBeforeTheQueryAndReadsItJustAfter) {
  fake.names = Names({"COM1"});
  List();
  const auto ops = fake.Ops();
  ASSERT_EQ(ops.size(), 4u);
  // A successful query need not reset the last error, so a stale code would look like a failure.
  // Another system call between query and GetLastError could overwrite the code.
  EXPECT_EQ(ops[0], Op::SetLastError);
  EXPECT_THAT(fake.calls[0].args, ElementsAre(0u));
  EXPECT_EQ(ops[1], Op::QueryDosDeviceA);
  EXPECT_EQ(ops[2], Op::GetLastError);
  EXPECT_EQ(ops[3], Op::DescribeDosDevice);  // of the one entry, after the listing
}

// Each entry carries its own description, the empty one too, and names
// left out are not described.
TEST_F(PortDiscoveryTest, EachEntryCarriesTheDescriptionOfItsName) {
  fake.names = Names({"COM3", "LPT1", "COM10", "COM4"});
  // LPT1 has a description on purpose: its absence from the calls shows that names are filtered
  // before they are described. COM10 has none and must give an empty text, not its neighbour's.
  fake.descriptions = {{"COM3", "/dev/ttyS2"},
                       {"LPT1", "/dev/lp0"},
                       {"COM4", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"}};
  List();
  EXPECT_THAT(list.entries, ElementsAre("COM3", "COM10", "COM4"));
  EXPECT_THAT(list.descriptions,
              ElementsAre("/dev/ttyS2", "", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"));
  std::vector<std::string> described;
  for (const auto& c : fake.CallsOf(Op::DescribeDosDevice)) described.push_back(c.text);
  EXPECT_THAT(described, ElementsAre("COM3", "COM10", "COM4"));
}

TEST_F(PortDiscoveryTest, NoPortsLeavesTheListEmpty) {
  fake.names = Names({"LPT1", "NUL"});
  // An old entry has to go even when no name matches, as the list is cleared on every successful
  // query.
  list.entries = {"COM1"};
  List();
  EXPECT_THAT(list.entries, IsEmpty());
}

TEST_F(PortDiscoveryTest, EmptySystem) {
  // A lone NUL is a valid empty list, so this counts as success and still runs the update bracket.
  fake.names = std::string(1, '\0');
  List();
  EXPECT_THAT(list.entries, IsEmpty());
  EXPECT_THAT(list.events, ElementsAre("begin", "clear", "end"));
}

TEST_F(PortDiscoveryTest, GrowsByKibibyteWhileTheBufferIsTooSmall) {
  // 8000 characters of names: 5120, 6144 and 7168 are too small.
  std::string names;
  // Stops after COM1137 with 7994 characters, 7995 with the closing NUL: too many for 7168 and few
  // enough for 8192.
  for (int i = 0; names.size() < 7990; ++i) names += "COM" + std::to_string(i) + '\0';
  names += '\0';
  fake.names = names;
  List();
  EXPECT_THAT(QuerySizes(), ElementsAre(5120u, 6144u, 7168u, 8192u));
  EXPECT_EQ(list.entries.front(), "COM0");
  // Each name has one NUL, and the closing one is taken off the count.
  EXPECT_EQ(list.entries.size(),
            static_cast<std::size_t>(std::count(names.begin(), names.end(), '\0') - 1));
}

TEST_F(PortDiscoveryTest, ErrorCarriesTheTrimmedSystemMessageAndLeavesTheList) {
  // A queued outcome holds the count returned, the last error and the characters stored.
  fake.QueueQuery({0, platform::ERROR_ACCESS_DENIED, {}});
  fake.messages[platform::ERROR_ACCESS_DENIED] = "Access is denied. \r\n\t..";
  list.entries = {"COM1", "COM2"};
  try {
    List();
    FAIL() << "no error raised";
  } catch (const DiscoveryError& e) {
    EXPECT_STREQ(e.what(), "Access is denied");
  }
  // The query comes before the list is touched, so a failure leaves the old entries and opens no
  // update bracket.
  EXPECT_THAT(list.entries, ElementsAre("COM1", "COM2"));
  EXPECT_THAT(list.events, IsEmpty());
  const auto format = fake.CallsOf(Op::FormatMessageA);
  ASSERT_EQ(format.size(), 1u);
  EXPECT_THAT(format[0].args, ElementsAre(platform::FORMAT_MESSAGE_FROM_SYSTEM |
                                              platform::FORMAT_MESSAGE_IGNORE_INSERTS,
                                          platform::ERROR_ACCESS_DENIED, 0u, 256u));
}

// What the system's message may end in: spaces, line ends, dots and DEL.
TEST_F(PortDiscoveryTest, EveryKindOfTrailingFillIsTrimmedFromTheMessage) {
  // The fill characters come mixed, so trimming must go on from the end through any of them until
  // it meets the final "d", not strip one kind after another.
  for (const char* message : {"Access is denied.\x7f", "Access is denied\x7f\x7f \r\n",
                              "Access is denied\t.\x7f."}) {
    // PrintToString escapes the control characters, so a failing message can be told apart in the
    // trace.
    SCOPED_TRACE(::testing::PrintToString(std::string(message)));
    fake.QueueQuery({0, platform::ERROR_ACCESS_DENIED, {}});
    fake.messages[platform::ERROR_ACCESS_DENIED] = message;
    try {
      List();
      // Unlike FAIL, this doesn't return from the test, so the remaining messages are still tried.
      ADD_FAILURE() << "no error raised";
    } catch (const DiscoveryError& e) {
      EXPECT_STREQ(e.what(), "Access is denied");
    }
  }
}

TEST_F(PortDiscoveryTest, ErrorWithoutSystemTextHasAnEmptyMessage) {
  fake.QueueQuery({0, 1234, {}});
  // The inner catch checks the text and rethrows, so that EXPECT_THROW can check that an error was
  // raised at all and has the right type.
  EXPECT_THROW(
      {
        try {
          List();
        } catch (const DiscoveryError& e) {
          EXPECT_STREQ(e.what(), "");
          throw;
        }
      },
      DiscoveryError);
}

TEST_F(PortDiscoveryTest, ErrorEvenWhenSomethingWasStored) {
  // The count of 6 and the stored name look like success; the non-zero last error alone must
  // decide.
  fake.QueueQuery({6, platform::ERROR_GEN_FAILURE, Names({"COM1"})});
  fake.messages[platform::ERROR_GEN_FAILURE] = "failure";
  EXPECT_THROW(List(), DiscoveryError);
  EXPECT_THAT(list.events, IsEmpty());
}

TEST_F(PortDiscoveryTest, FailureWithErrorZeroEndsWithAPlainMessage) {
  // Without an error code there is no system text to ask for, so the discovery uses its own. The
  // single query checked below shows that this case isn't retried.
  fake.QueueQuery({0, 0, {}});
  try {
    List();
    FAIL() << "no error raised";
  } catch (const DiscoveryError& e) {
    EXPECT_EQ(text::Cp1251ToUtf8(e.what()), "Не удалось получить список устройств");
  }
  EXPECT_EQ(fake.CallsOf(Op::QueryDosDeviceA).size(), 1u);
}

TEST_F(PortDiscoveryTest, GrowthIsBounded) {
  // More failures than the growth can use up: steps of 1024 from 5120 to 4 MiB take 4092 queries,
  // so the bound ends the loop and not the end of the queue.
  for (int i = 0; i < 5000; ++i) fake.QueueQuery({0, platform::ERROR_INSUFFICIENT_BUFFER, {}});
  EXPECT_THROW(List(), DiscoveryError);
  EXPECT_LE(QuerySizes().back(), 4u * 1024 * 1024);
}

// A failure that names the size it needs: the buffer takes that size plus
// a kibibyte, never less than grew before, and never beyond 4 MiB.
struct NamedSizeCase {
  const char* name;
  platform::DWORD named;  // what each failing query names, `times` times
  int times;
  // Includes the first 5120; a lone 5120 means that the named size was refused without another
  // query.
  std::vector<platform::DWORD> sizes;  // the buffer sizes queried
  bool tooLarge;                       // ends with the error rather than the list
};

void PrintTo(const NamedSizeCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class NamedSizeTest : public PortDiscoveryTest,
                      public ::testing::WithParamInterface<NamedSizeCase> {};

TEST_P(NamedSizeTest, GrowsToTheNamedSizeWithinTheBound) {
  const NamedSizeCase& c = GetParam();
  for (int i = 0; i < c.times; ++i)
    fake.QueueQuery({c.named, platform::ERROR_INSUFFICIENT_BUFFER, {}});
  // Answers the query that follows the queued failures, so a case within the bound ends with this
  // one entry.
  fake.names = Names({"COM7"});
  if (c.tooLarge) {
    try {
      List();
      FAIL() << "no error raised";
    } catch (const DiscoveryError& e) {
      EXPECT_EQ(text::Cp1251ToUtf8(e.what()),
                "Не удалось получить список устройств: он слишком велик");
    }
    EXPECT_THAT(list.events, IsEmpty());
  } else {
    List();
    EXPECT_THAT(list.entries, ElementsAre("COM7"));
  }
  EXPECT_EQ(QuerySizes(), c.sizes);
}

constexpr platform::DWORD kBound = 4u * 1024 * 1024;

// 9000 + 1024 gives 10024. For 100 the sum of 1124 is below the present buffer, so the ordinary
// step to 6144 applies. The bound itself is allowed: kBound - 1024 reaches it exactly, while one
// more is refused. In 32 bits 0xFFFFFF00 + 1024 would wrap to 768, so the bound has to be checked
// without overflow.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NamedSizeTest,
    ::testing::Values(NamedSizeCase{"PlusKibibyte", 9000, 1, {5120, 10024}, false},
                      NamedSizeCase{"BelowTheBufferStillGrows", 100, 1, {5120, 6144}, false},
                      NamedSizeCase{"UpToTheBound", kBound - 1024, 1, {5120, kBound}, false},
                      NamedSizeCase{"JustBeyondTheBound", kBound - 1023, 1, {5120}, true},
                      // Plus a kibibyte, these would wrap round to a small size.
                      NamedSizeCase{
                          "WithinAKibibyteOfFourGibibytes", 0xFFFFFF00u, 50, {5120}, true},
                      NamedSizeCase{"LargestDword", 0xFFFFFFFFu, 50, {5120}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortDiscoveryTest, OnlyTheCountedCharactersAreSplit) {
  // The system stored more than it counted: the rest is not looked at.
  fake.QueueQuery({6, 0, std::string("COM1\0\0COM2\0\0", 12)});
  List();
  EXPECT_THAT(list.entries, ElementsAre("COM1"));
  // The count of 4 ends just before the NUL, so COM1 is unfinished and is dropped, not listed.
  fake.QueueQuery({4, 0, std::string("COM1\0\0", 6)});  // no NUL within the count
  List();
  EXPECT_THAT(list.entries, IsEmpty());
}

struct EntryCase {
  const char* name;
  std::string buffer;
  // Positions count from 1, not 0, both here and in `next`.
  int start;
  std::string entry;
  int next;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class NextEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(NextEntryTest, GivesTheNameAndMovesPastItsNul) {
  const EntryCase& c = GetParam();
  int pos = c.start;
  // A text that no case expects, so a call that leaves `entry` alone is noticed.
  std::string entry = "unchanged?";
  NextEntry(c.buffer, pos, entry);
  EXPECT_EQ(entry, c.entry);
  EXPECT_EQ(pos, c.next);
}

// The length is given because construction from the bare literal would stop at the first NUL.
// Counted from 1, the NULs are at 5, 11 and 12.
const std::string kTwo("COM1\0COM22\0\0", 12);

// From 1 the NUL at 5 ends "COM1" and the position becomes 6. A start beyond the buffer leaves the
// position as it is, but a start inside it with no NUL ahead sets it to 1, as from 3 in "A\0COM1".
// A caller must therefore stop at the empty entry; going by the position alone, it could start
// over.
INSTANTIATE_TEST_SUITE_P(Buffers, NextEntryTest,
                         ::testing::Values(EntryCase{"First", kTwo, 1, "COM1", 6},
                                           EntryCase{"Second", kTwo, 6, "COM22", 12},
                                           EntryCase{"ClosingNul", kTwo, 12, "", 13},
                                           EntryCase{"BeyondTheEnd", kTwo, 13, "", 13},
                                           EntryCase{"FarBeyond", kTwo, 100, "", 100},
                                           EntryCase{"MidName", kTwo, 3, "M1", 6},
                                           EntryCase{"NoNulLeft", std::string("COM1"), 1, "", 1},
                                           EntryCase{"NoNulAfterStart", std::string("A\0COM1", 6),
                                                     3, "", 1},
                                           EntryCase{"EmptyBuffer", std::string(), 1, "", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NextEntryRange, StartBelowOneIsARangeError) {
  for (int start : {0, -1}) {
    int pos = start;
    std::string entry;
    try {
      NextEntry(kTwo, pos, entry);
      FAIL() << "no error for " << start;
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(text::Cp1251ToUtf8(e.what()), "aStartPos должен быть больше 0");
    }
    // The range check comes before any change to the position, so the caller's value survives the
    // error.
    EXPECT_EQ(pos, start);
  }
}

}  // namespace
}  // namespace ranvel
