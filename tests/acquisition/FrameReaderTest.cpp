// The poll cycle on the scripted fake: which read is accepted, what the
// status and the frame become, and when acquisition gives up.
#include "acquisition/FrameReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "port/PortConnection.h"
#include "tests/support/LogicFixture.h"

namespace ranvel {
namespace {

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

// What FrameText becomes for one delivered read, after the poll's earlier
// attempts delivered `earlier` (each rejected) into the same buffer.
struct FrameCase {
  const char* name;
  std::string delivered;
  bool accepted;
  std::string frame;
  std::vector<std::string> earlier = {};
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FrameTest : public FrameReaderTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, FirstTwoBytesDecideAndNulCuts) {
  const FrameCase& c = GetParam();
  FrameText = "before";
  for (const std::string& read : c.earlier) fake.QueueRead(read);
  // A rejected read is followed by noise, so the poll ends with "Ошибка 5".
  Script({c.delivered, "-", "-", "-"});
  ReadFrame();
  EXPECT_EQ(out.ready, c.accepted ? "Готов ..." : "Ошибка 5");
  EXPECT_EQ(FrameText, c.accepted ? c.frame : "before");
}

const std::string k64 = "Bx" + std::string(62, '7');

INSTANTIATE_TEST_SUITE_P(
    Reads, FrameTest,
    ::testing::Values(
        FrameCase{"Lowercase", "bx: 1.0 ", false, ""},
        FrameCase{"Uppercase", "BX: 1.0 ", false, ""},
        FrameCase{"LeadingSpace", " Bx: 1.0 ", false, ""}, FrameCase{"OneByte", "B", false, ""},
        FrameCase{"JustTheLabel", "Bx", true, "Bx"},
        FrameCase{"CutAtFirstNul", std::string("Bx: 1.0 \0By: 2.0 \0", 18), true, "Bx: 1.0 "},
        FrameCase{"SixtyFourWithoutNul", k64, true, k64},
        FrameCase{"TwoFramesInOneRead", "Bx: 1 B:  1 \r\nBx: 2 B:  2 \r\n", true,
                  "Bx: 1 B:  1 \r\nBx: 2 B:  2 \r\n"},
        FrameCase{"HighBytesStayBytes", "Bx:\xC0\xFF\x80\r\n", true, "Bx:\xC0\xFF\x80\r\n"},
        // The bytes of an earlier, longer read are still in the buffer: only
        // what this read delivered counts.
        FrameCase{"OneByteAfterAnEarlierRead", "B", false, "", {"ax"}},
        FrameCase{"NulOnlyInWhatThisReadDelivered",
                  "Bx: 1.0",
                  true,
                  "Bx: 1.0",
                  {std::string("noise noise noise\0 more", 23)}}),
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
