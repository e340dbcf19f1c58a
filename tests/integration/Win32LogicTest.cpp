// OpenPort, ReadFrame and ListDosDevices on the native backend and a real
// serial line, fed from the other side: the same texts and values as the
// logic shows anywhere else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "acquisition/FrameReader.h"
#include "acquisition/ReadingDisplay.h"
#include "port/PortConnection.h"
#include "port/PortDiscovery.h"
#include "tests/platform/win32/TestLineFixture.h"
#include "tests/support/LogicFixture.h"
#include "tests/support/RecordingOutput.h"

namespace ranvel {
namespace {

using ::testing::Each;
using ::testing::IsSupersetOf;
using testing::kLineFrame;
using testing::MillisecondsSince;
using testing::OpenedLine;
using ::testing::StartsWith;

class Win32LogicTest : public testing::TestLineFixture {
 protected:
  Win32LogicTest() { testing::ResetLogicState(); }
  ~Win32LogicTest() override {
    ClosePort();
    testing::ResetLogicState();
  }

  testing::RecordingOutput out;

 private:
  BindOutputTexts bind_{out};
};

TEST_F(Win32LogicTest, PollOnTheFramesLineShowsTheReadings) {
  PortName = framesLine;
  OpenPort();
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_EQ(PortDcb.BaudRate, 9600u);
  EXPECT_EQ(PortTimeouts.ReadTotalTimeoutConstant, 100u);

  Running = 1;
  tTimerTimer();
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_THAT(FrameText, StartsWith(kLineFrame));
  EXPECT_EQ(out.bx, "12.34");
  EXPECT_EQ(out.by, "-5.678");
  EXPECT_EQ(out.bz, "+0.005");
  EXPECT_EQ(out.b, "13.07");
  EXPECT_EQ(Running, 1);
}

TEST_F(Win32LogicTest, PollOnTheSilentLineGivesUp) {
  PortName = silentLine;
  OpenPort();
  ASSERT_EQ(out.ready, "Готов ...");

  Running = 1;
  const auto start = std::chrono::steady_clock::now();
  tTimerTimer();
  // Four reads of 420 ms at most; loose for busy machines.
  EXPECT_LT(MillisecondsSince(start), 15000);
  EXPECT_EQ(out.ready, "Ошибка 4");
  EXPECT_EQ(FrameText, "NORESULT");
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(out.readCaption, "ПУСК");
}

// A device left with the driver's time-outs (all zero: wait for all 64
// bytes) still ends every read of a poll.
TEST_F(Win32LogicTest, PollEndsAlsoUnderTimeoutsThatWaitForEver) {
  OpenedLine line(silentLine);
  ASSERT_TRUE(line.open());
  platform::COMMTIMEOUTS forever{0, 0, 0, 0, 0};
  ASSERT_NE(platform::SetCommTimeouts(line.handle(), &forever), platform::FALSE);
  PortHandle = line.handle();

  Running = 1;
  const auto start = std::chrono::steady_clock::now();
  ReadFrame();
  EXPECT_LT(MillisecondsSince(start), 15000);
  EXPECT_EQ(out.ready, "Ошибка 4");
  EXPECT_EQ(Running, 0);
}

TEST_F(Win32LogicTest, EmptyPortNameFailsToOpen) {
  OpenPort();
  EXPECT_EQ(out.ready, "Ошибка 1");
  EXPECT_EQ(PortHandle, platform::INVALID_HANDLE_VALUE);
}

class NameList final : public TextList {
 public:
  void BeginUpdate() override { ++updates; }
  void EndUpdate() override { --updates; }
  void Clear() override {
    names.clear();
    descriptions.clear();
  }
  void Append(const std::string& text, const std::string& description) override {
    names.push_back(text);
    descriptions.push_back(description);
  }

  std::vector<std::string> names{"stale"};
  std::vector<std::string> descriptions{"stale"};
  int updates = 0;
};

TEST_F(Win32LogicTest, DiscoveryOffersTheLines) {
  NameList list;
  ListDosDevices(list, "COM");
  EXPECT_THAT(list.names, IsSupersetOf({framesLine, silentLine}));
  EXPECT_THAT(list.names, Each(StartsWith("COM")));
  ASSERT_EQ(list.descriptions.size(), list.names.size());
  // Each name comes with the system's own target for it.
  for (std::size_t i = 0; i < list.names.size(); ++i)
    EXPECT_FALSE(list.descriptions[i].empty()) << list.names[i];
  EXPECT_EQ(list.updates, 0);
}

}  // namespace
}  // namespace ranvel
