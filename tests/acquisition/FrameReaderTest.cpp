// The poll cycle on the scripted fake: which read is accepted, what the
// status and the frame become, and when acquisition gives up.
#include "acquisition/FrameReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "port/PortConnection.h"
#include "tests/support/LogicFixture.h"

namespace ranvel {
namespace {

using platform::DWORD;
using platform::Op;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr char kFrame[] = "Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n";

class FrameReaderTest : public testing::LogicFixture {
 protected:
  FrameReaderTest() {
    fake.AddDevice("COM3");
    PortName = "COM3";
    OpenPort();
    Running = 1;
    fake.calls.clear();
    out.writes.clear();
  }

  // The reads of the last poll, as scripted: each string one ReadFile.
  void Script(std::initializer_list<std::string> reads) {
    for (const std::string& r : reads) fake.QueueRead(r);
  }
};

TEST_F(FrameReaderTest, FrameOnFirstAttemptIsAcceptedAtOnce) {
  Script({kFrame});
  ReadFrame();
  EXPECT_EQ(FrameText, kFrame);
  EXPECT_EQ(BytesRead, sizeof kFrame - 1);
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_THAT(fake.Ops(), ElementsAre(Op::PurgeComm, Op::PurgeComm, Op::ReadFile));
  for (const auto& purge : fake.CallsOf(Op::PurgeComm)) EXPECT_THAT(purge.args, ElementsAre(0x0Fu));
  EXPECT_THAT(fake.CallsOf(Op::ReadFile)[0].args, ElementsAre(64u, 0u)) << "64 bytes, synchronous";
}

// Attempts that fail the frame test before a frame arrives.
class AcceptedOnAttempt : public FrameReaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(AcceptedOnAttempt, EachFailedAttemptShowsErrorFiveThenReady) {
  const int attempt = GetParam();
  for (int i = 1; i < attempt; ++i) fake.QueueRead("x: 1.0 By");
  fake.QueueRead(kFrame);
  ReadFrame();
  EXPECT_EQ(FrameText, kFrame);
  std::vector<testing::RecordingOutput::Write> expected(attempt - 1, {"eReady", "Ошибка 5"});
  expected.push_back({"eReady", "Готов ..."});
  EXPECT_THAT(out.writes, ElementsAreArray(expected));
  EXPECT_EQ(fake.CallsOf(Op::ReadFile).size(), static_cast<std::size_t>(attempt));
  EXPECT_EQ(fake.CallsOf(Op::PurgeComm).size(), static_cast<std::size_t>(attempt + 1));
  EXPECT_EQ(Running, 1);
}

INSTANTIATE_TEST_SUITE_P(Attempts, AcceptedOnAttempt, ::testing::Values(1, 2, 3, 4));

TEST_F(FrameReaderTest, NoiseKeepsRunningWithErrorFiveAndTheOldFrame) {
  FrameText = "Bx: 1.00 old";
  Script({"noise", "Bz: 1", "bx: 1", "BX: 1"});
  ReadFrame();
  EXPECT_EQ(out.ready, "Ошибка 5");
  EXPECT_EQ(FrameText, "Bx: 1.00 old");
  EXPECT_EQ(Running, 1);
  EXPECT_NE(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(fake.CallsOf(Op::PurgeComm).size(), 6u) << "one before, one per attempt, one after";
  EXPECT_TRUE(out.WritesTo("bRead").empty());
}

TEST_F(FrameReaderTest, SilenceOnTheLastReadGivesUpInOrder) {
  Script({"noise", "noise", "noise"});  // the fourth read brings nothing
  ReadFrame();
  EXPECT_EQ(FrameText, "NORESULT");
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_THAT(out.writes, ElementsAre(testing::RecordingOutput::Write{"eReady", "Ошибка 5"},
                                      testing::RecordingOutput::Write{"eReady", "Ошибка 5"},
                                      testing::RecordingOutput::Write{"eReady", "Ошибка 5"},
                                      testing::RecordingOutput::Write{"eReady", "Ошибка 5"},
                                      testing::RecordingOutput::Write{"eReady", "Ошибка 4"},
                                      testing::RecordingOutput::Write{"bRead", "ПУСК"}));
  // The device is purged once more before it is closed.
  const auto ops = fake.Ops();
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2], Op::PurgeComm);
  EXPECT_EQ(ops.back(), Op::CloseHandle);
}

TEST_F(FrameReaderTest, AFailedReadDeliversNothing) {
  for (int i = 1; i <= 4; ++i) fake.FailCall(Op::ReadFile, platform::ERROR_GEN_FAILURE, i);
  fake.QueueRead(kFrame);  // never reached: every read fails
  ReadFrame();
  EXPECT_EQ(BytesRead, 0u);
  EXPECT_EQ(out.ready, "Ошибка 4");
  EXPECT_EQ(Running, 0);
}

// One poll on the bytes a device delivers, each string one ReadFile.
struct PollCase {
  const char* name;
  std::vector<std::string> reads;
  std::optional<std::string> frame;  // none: rejected, the poll ends with "Ошибка 5"
  // What each ReadFile of the poll asked for.
  std::vector<DWORD> asked;
  int attempt = 1;  // the attempt that accepts the frame
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// A read that no attempt accepts, followed by noise for the other three.
PollCase Rejected(const char* name, std::string read) {
  return {name, {std::move(read), "-", "-", "-"}, std::nullopt, {64, 64, 64, 64}};
}

class PollTest : public FrameReaderTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollTest, FrameTakenFromTheReads) {
  const PollCase& c = GetParam();
  FrameText = "before";
  for (const std::string& r : c.reads) fake.QueueRead(r);
  ReadFrame();
  EXPECT_EQ(out.ready, c.frame ? "Готов ..." : "Ошибка 5");
  EXPECT_EQ(FrameText, c.frame.value_or("before"));
  EXPECT_EQ(Running, 1);
  std::vector<DWORD> asked;
  for (const auto& read : fake.CallsOf(Op::ReadFile)) asked.push_back(read.args[0]);
  EXPECT_THAT(asked, ElementsAreArray(c.asked));
  if (c.frame) {
    // One purge before the poll and one before each attempt; reading on
    // never purges, so the frame's bytes are one stretch of the line.
    const std::vector<Op> ops = fake.Ops();
    EXPECT_EQ(fake.CallsOf(Op::PurgeComm).size(), static_cast<std::size_t>(c.attempt + 1));
    const auto lastPurge = std::find(ops.rbegin(), ops.rend(), Op::PurgeComm);
    EXPECT_EQ(lastPurge - ops.rbegin(), static_cast<long>(c.asked.size()) - (c.attempt - 1));
  }
}

const std::string k64 = "Bx" + std::string(62, '7');
const std::string kWhole = kFrame;  // 44 bytes with its CR LF

INSTANTIATE_TEST_SUITE_P(
    Reads, PollTest,
    ::testing::Values(
        // The frame test on the read's first two bytes.
        Rejected("Lowercase", "bx: 1.0 \r\n"), Rejected("Uppercase", "BX: 1.0 \r\n"),
        Rejected("LeadingSpace", " Bx: 1.0 \r\n"), Rejected("OneByte", "B"),
        PollCase{"WholeFrame", {kWhole}, kWhole, {64}},
        PollCase{"CutAtFirstNul", {std::string("Bx: 1.0 \0By: 2.0 \r\n", 19)}, "Bx: 1.0 ", {64}},
        PollCase{"SixtyFourWithoutLineEnd", {k64}, k64, {64}},
        PollCase{"TwoFramesInOneRead",
                 {"Bx: 1 B:  1 \r\nBx: 2 B:  2 \r\n"},
                 "Bx: 1 B:  1 \r\nBx: 2 B:  2 \r\n",
                 {64}},
        PollCase{"HighBytesStayBytes", {"Bx:\xC0\xFF\x80\r\n"}, "Bx:\xC0\xFF\x80\r\n", {64}},
        // A frame that the read's time-out cut is read on to its line end.
        PollCase{"CutFrameReadOnToItsLineEnd",
                 {kWhole.substr(0, 16), kWhole.substr(16)},
                 kWhole,
                 {64, 48}},
        PollCase{"CutFrameStaysCutWhenTheLineGoesQuiet",
                 {kWhole.substr(0, 16)},
                 kWhole.substr(0, 16),
                 {64, 48}},
        PollCase{"JustTheLabel", {"Bx"}, "Bx", {64, 62}},
        PollCase{"TrickleEndsAfterTwoReadsOn", {"Bx", ":", " ", "1"}, "Bx: ", {64, 62, 61}},
        // A read that began inside a frame takes the next frame from its "Bx"
        // and fills up to 64 bytes.
        PollCase{"StartAfterLineFeed",
                 {kWhole.substr(20) + kWhole.substr(0, 5), kWhole.substr(5) + kWhole},
                 (kWhole + kWhole).substr(0, 64),
                 {64, 59}},
        PollCase{"StartAfterCarriageReturnThenQuiet", {"--\r" + kWhole}, kWhole, {64, 20}},
        PollCase{
            "FirstOfTwoStarts", {"x\r\nBx: 1 \r\nBx: 2 \r\n"}, "Bx: 1 \r\nBx: 2 \r\n", {64, 48}},
        // Filling is one read: once the frame held has its line end, a
        // later transmission's bytes are not taken.
        PollCase{"FilledFrameWithItsLineEndReadsNoFurther",
                 {"x\r\nBx: 1 \r\n", "Bx: 2", " \r\n"},
                 "Bx: 1 \r\nBx: 2",
                 {64, 56}},
        PollCase{"StartThenCutFrameReadsOnTwice",
                 {"3.07 \r\nBx: 1", "2.34 By: -5", ".678 Bz: +0.005 B:  13.07 \r\n"},
                 kWhole,
                 {64, 59, 48}},
        PollCase{"NulCutAfterATakenStart",
                 {std::string("07 \r\nBx: 1.0 \0\r\nBx: 2.0", 23)},
                 "Bx: 1.0 ",
                 {64, 46}},
        // The bytes of an earlier, longer read are still in the buffer: only
        // what this read delivered counts.
        PollCase{
            "OneByteAfterAnEarlierRead", {"ax", "B", "-", "-"}, std::nullopt, {64, 64, 64, 64}},
        PollCase{"NulOnlyInWhatThisReadDelivered",
                 {std::string("noise noise noise\0 more", 23), "Bx: 1.0"},
                 "Bx: 1.0",
                 {64, 64, 57},
                 2},
        // Still no frame: "Bx" must begin the read or follow a line end in it.
        Rejected("BxInNoise", "noiseBx: 1.0 By: 2.0 "),
        Rejected("LineEndThenLowercase", "7 \r\nbx: 1.0 "),
        Rejected("LineEndThenSpace", "7 \r\n Bx: 1.0 "),
        Rejected("LineEndThenHalfALabel", "7 \r\nB")),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameReaderTest, ALongerDeliveryIsReadSixtyFourBytesAtATime) {
  Script({k64 + "tail"});
  ReadFrame();
  EXPECT_EQ(FrameText.size(), 64u);
  EXPECT_EQ(FrameText, k64);
}

TEST_F(FrameReaderTest, TickDoesNothingWhileStopped) {
  Running = 0;
  Script({kFrame});
  tTimerTimer();
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(out.writes.empty());
}

TEST_F(FrameReaderTest, TickPollsAndShowsTheReadings) {
  Script({kFrame});
  tTimerTimer();
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_EQ(out.bx, "12.34");
  EXPECT_EQ(out.by, "-5.678");
  EXPECT_EQ(out.bz, "+0.005");
  EXPECT_EQ(out.b, "13.07");
}

TEST_F(FrameReaderTest, AcquisitionOnAFailedOpenEndsOnTheFirstTick) {
  ClosePort();
  PortName = "COM9";
  OpenPort();
  ASSERT_EQ(out.ready, "Ошибка 1");
  out.bx = "5.0";
  tTimerTimer();
  EXPECT_EQ(out.ready, "Ошибка 4");
  EXPECT_EQ(FrameText, "NORESULT");
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(out.readCaption, "ПУСК");
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(out.bx, "5.0") << "NORESULT leaves the fields";
}

}  // namespace
}  // namespace ranvel
