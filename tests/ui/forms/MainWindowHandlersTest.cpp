// The main window's handlers on the fake serial layer, through a front end
// that only records: the six output texts on the controls of their names,
// START/STOP, a pick, the port list and its failure, Info, the close and
// the tick.
#include "ui/MainWindowHandlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "port/PortConnection.h"
#include "tests/support/LogicFixture.h"
#include "text/OutputTexts.h"
#include "text/StatusTexts.h"

namespace ranvel::ui {
namespace {

using platform::Op;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Equality covers control and text together, so an ElementsAre over a list of these checks which
// control was written, with what, and in what order.
struct Written {
  std::string control;
  std::string text;  // UTF-8
  bool operator==(const Written&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed match prints lines such as
// eB="4" instead of raw bytes.
void PrintTo(const Written& written, std::ostream* out) {
  *out << written.control << "=\"" << written.text << '"';
}

// Only Clear and Append change what is kept, so entries left over after a rebuild show that the
// list was not cleared first.
class RecordingList final : public TextList {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { entries.clear(); }
  // The description is dropped here, so no test in this file can tell whether the right one came
  // with an entry.
  void Append(const std::string& text, const std::string& /*description*/) override {
    entries.push_back(text);
  }
  std::vector<std::string> entries;
};

// A front end that draws nothing and records what the handlers ask of it.
class RecordingFrontEnd final : public MainWindowFrontEnd {
 public:
  // Texts arrive in Windows-1251 and are kept as UTF-8. Expected values must therefore be plain
  // ASCII or go through Utf8(), while error boxes are compared in Windows-1251.
  void SetControlText(std::string_view control, std::string_view text) override {
    written.push_back({std::string(control), text::Cp1251ToUtf8(text)});
  }
  TextList& PortEntries() override { return list; }
  std::string ShownPort() const override { return shownPort; }
  void ShowInformation() override { ++informationShown; }
  void ShowErrorBox(std::string_view message) override { errorBoxes.emplace_back(message); }

  // What `control` shows now: the last text written to it.
  std::string Shows(const std::string& control) const {
    // Searches from the newest write backwards. A control never written gives the same empty
    // string as one last written empty; use WrittenTo where that difference matters.
    for (auto it = written.rbegin(); it != written.rend(); ++it)
      if (it->control == control) return it->text;
    return {};
  }
  std::vector<Written> WrittenTo(const std::string& control) const {
    std::vector<Written> to;
    for (const Written& w : written)
      if (w.control == control) to.push_back(w);
    return to;
  }

  std::vector<Written> written;
  RecordingList list;
  std::string shownPort;
  int informationShown = 0;
  std::vector<std::string> errorBoxes;  // Windows-1251, as raised
};

std::string Utf8(std::string_view cp1251) { return text::Cp1251ToUtf8(cp1251); }

// Builds a list of NUL-terminated names closed by one more NUL: {"COM3", "COM4"} becomes COM3,
// NUL, COM4, NUL, NUL, 11 characters. The NUL is added as a char, because appending the literal
// "\0" would add nothing.
std::string Names(std::initializer_list<std::string> names) {
  std::string out;
  for (const std::string& n : names) out += n + '\0';
  return out + '\0';
}

// The window is declared before the handlers that refer to it, so it is built first and destroyed
// last. While the handlers live, what is set through Output() reaches this window.
class MainWindowHandlersTest : public testing::LogicFixture {
 protected:
  RecordingFrontEnd window;
  MainWindowHandlers handlers{window};
};

TEST_F(MainWindowHandlersTest, EachOutputTextIsWrittenOnTheControlOfItsName) {
  Output().SetReady("r");
  Output().SetReadCaption("c");
  Output().SetBx("1");
  Output().SetBy("2");
  Output().SetBz("3");
  Output().SetB("4");
  EXPECT_THAT(window.written,
              ElementsAre(Written{"eReady", "r"}, Written{"bRead", "c"}, Written{"eBx", "1"},
                          Written{"eBy", "2"}, Written{"eBz", "3"}, Written{"eB", "4"}));
  EXPECT_THAT(out.writes, IsEmpty());
}

// The inner handlers take over the output while their block lasts. Their destruction must restore
// the binding that was there before, not clear it, or the second text would not reach the outer
// window.
TEST_F(MainWindowHandlersTest, OutputGoesBackToTheEarlierBindingWhenTheHandlersGo) {
  RecordingFrontEnd other;
  {
    MainWindowHandlers inner(other);
    Output().SetB("1");
  }
  Output().SetB("2");
  EXPECT_THAT(other.written, ElementsAre(Written{"eB", "1"}));
  EXPECT_THAT(window.written, ElementsAre(Written{"eB", "2"}));
}

struct StartCase {
  const char* name;
  const char* portName;  // the port picked before START
  bool deviceExists;
  std::string_view status;  // what START shows
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartStop : public MainWindowHandlersTest, public ::testing::WithParamInterface<StartCase> {};

// The first click starts and the second stops. A failed open still sets Running to 1 and shows the
// STOP caption, so only the status text and the handle count tell the cases apart.
TEST_P(StartStop, StartTogglesRunningOpensAndCaptionsStopWhateverTheOpenGives) {
  if (GetParam().deviceExists) fake.AddDevice(GetParam().portName);
  PortName = GetParam().portName;

  handlers.bReadClick();

  EXPECT_EQ(Running, 1);
  EXPECT_EQ(fake.OpenHandles(), GetParam().deviceExists ? 1 : 0);
  ASSERT_EQ(fake.CallsOf(Op::CreateFileA).size(), 1u);
  // The name is opened behind the device prefix, so COM3 is asked for as \\.\COM3. With nothing
  // picked the open is still tried, on the bare prefix.
  EXPECT_EQ(fake.CallsOf(Op::CreateFileA)[0].text, std::string("\\\\.\\") + GetParam().portName);
  // The open's status first, then the caption.
  EXPECT_THAT(window.written, ElementsAre(Written{"eReady", Utf8(GetParam().status)},
                                          Written{"bRead", Utf8(status::kStop)}));

  // Dropping the writes of the first click leaves the second click's caption as the only one
  // expected; a status written on stopping would fail the match.
  window.written.clear();
  handlers.bReadClick();

  EXPECT_EQ(Running, 0);
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  // The status stays on show.
  EXPECT_THAT(window.written, ElementsAre(Written{"bRead", Utf8(status::kStart)}));
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, StartStop,
    ::testing::Values(StartCase{"PickedPortOpens", "COM3", true, status::kReady},
                      StartCase{"NothingPicked", "", false, status::kError1},
                      StartCase{"PickedPortGone", "COM7", false, status::kError1}),
    [](const auto& info) { return std::string(info.param.name); });

// A pick has already opened the port, so START must not open it a second time, yet it sends the
// whole configuration again.
TEST_F(MainWindowHandlersTest, StartConfiguresTheDeviceThatAPickOpenedAgain) {
  fake.AddDevice("COM3");
  window.shownPort = "COM3";
  handlers.cbPortSelect();
  ASSERT_EQ(fake.OpenHandles(), 1);
  // The count is measured rather than written down, so the test holds however many SetCommState
  // calls one configuration takes; START must then exactly double it.
  const std::size_t configured = fake.CallsOf(Op::SetCommState).size();
  ASSERT_GT(configured, 0u);

  handlers.bReadClick();

  EXPECT_EQ(fake.CallsOf(Op::CreateFileA).size(), 1u);
  EXPECT_EQ(fake.CallsOf(Op::SetCommState).size(), 2 * configured);
  EXPECT_EQ(window.Shows("eReady"), Utf8(status::kReady));
}

// The parameter is the value of Running before the pick: 0 for idle, 1 for acquiring. The pick
// must leave either as it was.
class Pick : public MainWindowHandlersTest, public ::testing::WithParamInterface<int> {};

TEST_P(Pick, ClosesTakesTheShownPortAndOpensItLeavingRunningAndCaption) {
  fake.AddDevice("COM3");
  fake.AddDevice("COM4");
  PortName = "COM3";
  OpenPort();
  const platform::HANDLE before = PortHandle;
  Running = GetParam();
  // The calls made by the opening of COM3 are dropped, so that calls[0] and calls[1] below are the
  // first two that the pick itself makes.
  fake.calls.clear();
  window.written.clear();
  window.shownPort = "COM4";

  handlers.cbPortSelect();

  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(Running, GetParam());
  EXPECT_EQ(fake.OpenHandles(), 1);
  ASSERT_GE(fake.calls.size(), 2u);
  // The old handle has to be closed before the new port is opened, so the order of the two calls
  // is checked and not just the final handle count.
  EXPECT_EQ(fake.calls[0].op, Op::CloseHandle);
  EXPECT_EQ(fake.calls[0].handle, before);
  EXPECT_EQ(fake.calls[1].op, Op::CreateFileA);
  EXPECT_EQ(fake.calls[1].text, "\\\\.\\COM4");
  EXPECT_THAT(window.written, ElementsAre(Written{"eReady", Utf8(status::kReady)}));
}

INSTANTIATE_TEST_SUITE_P(Handlers, Pick, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Acquiring" : "Idle"; });

// LPT1 is filtered out and the old COM1 entry is gone. The order is the system's own: COM10 stays
// ahead of COM3, with no sorting by name or number.
TEST_F(MainWindowHandlersTest, DropDownRebuildsTheListFromTheSystemsComPorts) {
  fake.names = Names({"COM10", "LPT1", "COM3"});
  window.list.entries = {"COM1"};

  handlers.cbPortDropDown();

  EXPECT_THAT(window.list.entries, ElementsAre("COM10", "COM3"));
  EXPECT_THAT(window.errorBoxes, IsEmpty());
  EXPECT_EQ(fake.OpenHandles(), 0);  // listing opens nothing
}

TEST_F(MainWindowHandlersTest, FailedDiscoveryGoesToTheErrorBoxAndTheListStays) {
  fake.names = Names({"COM3", "COM4"});
  handlers.cbPortDropDown();
  // A result of 0 with an error code makes the next query fail. It is used up by that one query,
  // which is why the third drop-down succeeds.
  fake.QueueQuery({0, platform::ERROR_ACCESS_DENIED, {}});
  fake.messages[platform::ERROR_ACCESS_DENIED] = "Отказано в доступе\r\n"_cp1251;

  EXPECT_NO_THROW(handlers.cbPortDropDown());

  // The system's message without its line break; the front end adds the
  // full stop (ErrorBoxText).
  EXPECT_THAT(window.errorBoxes, ElementsAre(std::string("Отказано в доступе"_cp1251)));
  // These entries come from the first drop-down. They survive only if the list is left alone until
  // the names have been obtained.
  EXPECT_THAT(window.list.entries, ElementsAre("COM3", "COM4"));
  // The next drop-down lists again, without a box.
  handlers.cbPortDropDown();
  EXPECT_EQ(window.errorBoxes.size(), 1u);
}

TEST_F(MainWindowHandlersTest, InfoShowsTheInformationWindowEachTime) {
  handlers.bInfoClick();
  handlers.bInfoClick();
  EXPECT_EQ(window.informationShown, 2);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_THAT(window.written, IsEmpty());
}

TEST_F(MainWindowHandlersTest, ClosingReleasesTheDeviceWhileAcquiring) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  handlers.bReadClick();
  ASSERT_EQ(fake.OpenHandles(), 1);

  handlers.FormClose();

  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
}

// One tick takes a whole frame from the port to the four fields. Signs are kept and padding is
// dropped: "B:  13.07 " is shown as 13.07.
TEST_F(MainWindowHandlersTest, TickPollsWhileRunningAndTheFieldsFollowTheFrame) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  handlers.tTimerTimer();  // idle: nothing happens
  EXPECT_TRUE(fake.calls.empty());

  handlers.bReadClick();
  fake.QueueRead("Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n");
  // Forgets what START wrote, so that the check on bRead below proves that a good frame leaves the
  // caption alone.
  window.written.clear();
  handlers.tTimerTimer();

  EXPECT_EQ(window.Shows("eReady"), Utf8(status::kReady));
  EXPECT_EQ(window.Shows("eBx"), "12.34");
  EXPECT_EQ(window.Shows("eBy"), "-5.678");
  EXPECT_EQ(window.Shows("eBz"), "+0.005");
  EXPECT_EQ(window.Shows("eB"), "13.07");
  EXPECT_THAT(window.WrittenTo("bRead"), IsEmpty());
}

// No read is queued, so the device gives no data. A single tick is enough to end acquisition: the
// port is closed, the status becomes kError4 and the caption returns to START.
TEST_F(MainWindowHandlersTest, TickOnASilentDeviceGivesUpAndPutsStartBack) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  handlers.bReadClick();

  handlers.tTimerTimer();

  EXPECT_EQ(Running, 0);
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(window.Shows("eReady"), Utf8(status::kError4));
  EXPECT_EQ(window.Shows("bRead"), Utf8(status::kStart));
}

struct ErrorTextCase {
  const char* name;
  std::string message;  // Windows-1251
  std::string text;
};

void PrintTo(const ErrorTextCase& c, std::ostream* out) { *out << c.name; }

class ErrorBoxTexts : public ::testing::TestWithParam<ErrorTextCase> {};

// A full stop is added after a last byte above that of the full stop.
TEST_P(ErrorBoxTexts, FullStopByTheLastByte) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().text);
}

// The boundary is at 0x2E: '/' (0x2F) gets a full stop, '.' and '-' (0x2D) do not. The Cyrillic
// case ends in 0xE0, which must be compared as an unsigned byte; as a signed char it would be
// negative and get none.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTexts,
    ::testing::Values(
        ErrorTextCase{"Empty", "", ""}, ErrorTextCase{"Letter", "Access denied", "Access denied."},
        ErrorTextCase{"CyrillicLetterAbove0x7F", "\xCE\xF8\xE8\xE1\xEA\xE0",
                      "\xCE\xF8\xE8\xE1\xEA\xE0."},
        ErrorTextCase{"FullStop0x2E", "Done.", "Done."}, ErrorTextCase{"Hyphen0x2D", "a -", "a -"},
        ErrorTextCase{"Space0x20", "a ", "a "}, ErrorTextCase{"LineBreak", "a\r\n", "a\r\n"},
        ErrorTextCase{"Exclamation0x21", "a!", "a!"}, ErrorTextCase{"Slash0x2F", "a/", "a/."},
        ErrorTextCase{"Digit", "code 5", "code 5."}),
    [](const auto& info) { return std::string(info.param.name); });

// Extraction empties each field before it gives it its value; the window
// draws the value alone, once.
TEST_F(MainWindowHandlersTest, AFieldEmptiedThenGivenItsValueReceivesTheValueOnly) {
  FrameText = "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 ";
  ShowResult();
  EXPECT_THAT(window.written, ElementsAre(Written{"eBx", "12.34"}, Written{"eBy", "-5.678"},
                                          Written{"eBz", "+0.005"}, Written{"eB", "13.07"}));
}

// An emptying that no value of the same field follows still reaches the
// window, before whatever is written next or when the handler ends.
TEST_F(MainWindowHandlersTest, AnEmptyingWithNoValueAfterItIsShown) {
  Output().SetBx("");
  Output().SetReady("r");
  // Two emptyings of the same field followed by its value come out as the single write "4".
  Output().SetB("");
  Output().SetB("");
  Output().SetB("4");
  // Nothing is written after this emptying, so it is the end of the tick handler that brings it to
  // the window.
  Output().SetBy("");
  handlers.tTimerTimer();  // not running: the tick writes nothing of its own
  EXPECT_THAT(window.written, ElementsAre(Written{"eBx", ""}, Written{"eReady", "r"},
                                          Written{"eB", "4"}, Written{"eBy", ""}));
}

}  // namespace
}  // namespace ranvel::ui
