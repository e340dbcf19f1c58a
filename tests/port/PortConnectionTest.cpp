// Opening and configuring the instrument's port, on the scripted fake.
#include "port/PortConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/LogicFixture.h"

namespace ranvel {
namespace {

using platform::FakeSerial;
using platform::Op;
using ::testing::ElementsAre;

// Drives OpenPort and ClosePort against the fixture's fake and checks three things: the state they
// share (PortName, PortHandle), the status text in `out`, and the log of system calls. The fixture
// registers one device and names it, so a plain OpenPort succeeds unless a test scripts a failure
// or changes the name. PortHandle has three kinds of value: NO_HANDLE when nothing is held,
// INVALID_HANDLE_VALUE after a failed open, and a real handle otherwise. Which one it holds
// decides whether the next OpenPort calls CreateFileA and whether ClosePort calls CloseHandle.
class PortConnectionTest : public testing::LogicFixture {
 protected:
  PortConnectionTest() {
    fake.AddDevice("COM3");
    PortName = "COM3";
  }
};

TEST_F(PortConnectionTest, OpenConfiguresTheLineQueuesAndTimeouts) {
  // Copied before the open, so the comparisons below use the driver's initial values whatever the
  // open writes.
  const platform::DCB driver = fake.driverDcb;
  const platform::COMMTIMEOUTS driverTimeouts = fake.driverTimeouts;
  OpenPort();

  EXPECT_EQ(out.ready, "Готов ...");
  ASSERT_NE(PortHandle, platform::NO_HANDLE);
  ASSERT_NE(PortHandle, platform::INVALID_HANDLE_VALUE);

  const auto open = fake.CallsOf(Op::CreateFileA);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].text, "\\\\.\\COM3");
  // These follow CreateFileA's parameters after the path. The first 0 is the share mode, so nobody
  // else can open the line while it is held.
  EXPECT_THAT(open[0].args, ElementsAre(platform::GENERIC_READ, 0u, 0u, platform::OPEN_EXISTING,
                                        platform::FILE_ATTRIBUTE_NORMAL));

  // The exact order matters beyond this test: the failure cases below pick a call by its number,
  // so an added or dropped state call shifts their meaning.
  EXPECT_THAT(fake.Ops(),
              ElementsAre(Op::CreateFileA, Op::GetCommState, Op::GetCommState, Op::SetCommState,
                          Op::SetCommState, Op::GetCommState, Op::SetCommState, Op::SetupComm,
                          Op::GetCommTimeouts, Op::SetCommTimeouts, Op::SetCommTimeouts));

  // The five line settings written, every other field as the driver had it.
  platform::DCB expected = driver;
  expected.BaudRate = 9600;
  expected.ByteSize = 8;
  expected.Parity = platform::NOPARITY;
  expected.StopBits = platform::ONESTOPBIT;
  expected.EvtChar = 0x0D;
  // Whole records are compared for each of the three writes, so a first write with only some of
  // the settings would fail too.
  for (const auto& set : fake.CallsOf(Op::SetCommState)) EXPECT_TRUE(*set.dcb == expected);

  EXPECT_THAT(fake.CallsOf(Op::SetupComm)[0].args, ElementsAre(64u, 64u));
  // The loop can't pass by being empty, since the order check above already demands two calls. For
  // a 64-byte read the total limit comes to 5 x 64 + 100 = 420 ms.
  for (const auto& set : fake.CallsOf(Op::SetCommTimeouts)) {
    EXPECT_EQ(set.timeouts->ReadIntervalTimeout, 65535u);
    EXPECT_EQ(set.timeouts->ReadTotalTimeoutMultiplier, 5u);
    EXPECT_EQ(set.timeouts->ReadTotalTimeoutConstant, 100u);
    // Write time-outs must come through unchanged, which is why the current record is read before
    // it is set.
    EXPECT_EQ(set.timeouts->WriteTotalTimeoutMultiplier,
              driverTimeouts.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(set.timeouts->WriteTotalTimeoutConstant, driverTimeouts.WriteTotalTimeoutConstant);
  }
}

// Which call fails, and what the status, the handle and the rest of the
// configuration do then.
struct FailureCase {
  const char* name;
  Op op;
  int nth;  // which call of op fails
  const char* status;
  // False only when the open itself fails; a later failure leaves the device open until ClosePort.
  bool handleOpen;
  std::size_t setCommStates;  // SetCommState calls made
  // True when SetCommTimeouts was called at all, even if that call failed.
  bool timeoutsSet;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class PortConnectionFailure : public PortConnectionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PortConnectionFailure, ShowsOneStatusAndStopsAtTheFailedCall) {
  const FailureCase& c = GetParam();
  // Only the nth call fails. With the second SetCommState failing, the third still succeeds and
  // the status ends as ready.
  fake.FailCall(c.op, platform::ERROR_GEN_FAILURE, c.nth);
  OpenPort();
  EXPECT_EQ(out.ready, c.status);
  EXPECT_EQ(out.WritesTo("eReady").size(), 1u) << "one status per open";
  if (c.handleOpen) {
    EXPECT_NE(PortHandle, platform::INVALID_HANDLE_VALUE);
    EXPECT_EQ(fake.OpenHandles(), 1);
  } else {
    EXPECT_EQ(PortHandle, platform::INVALID_HANDLE_VALUE);
    EXPECT_EQ(fake.OpenHandles(), 0);
  }
  EXPECT_EQ(fake.CallsOf(Op::SetCommState).size(), c.setCommStates);
  EXPECT_EQ(!fake.CallsOf(Op::SetCommTimeouts).empty(), c.timeoutsSet);
}

// Only the open, the first state read and the first and last applies change the status. A failure
// in SetupComm or GetCommTimeouts still shows ready but skips SetCommTimeouts, so the status alone
// doesn't prove that the time-outs were set.
INSTANTIATE_TEST_SUITE_P(
    EachCall, PortConnectionFailure,
    ::testing::Values(
        FailureCase{"OpenFails", Op::CreateFileA, 1, "Ошибка 1", false, 0, false},
        FailureCase{"FirstReadOfLineState", Op::GetCommState, 1, "Ошибка 2", true, 0, false},
        // The second and third reads are not looked at.
        FailureCase{"SecondReadOfLineState", Op::GetCommState, 2, "Готов ...", true, 3, true},
        FailureCase{"ThirdReadOfLineState", Op::GetCommState, 3, "Готов ...", true, 3, true},
        FailureCase{"FirstApply", Op::SetCommState, 1, "Ошибка 3", true, 1, false},
        FailureCase{"SecondApplyIsNotLookedAt", Op::SetCommState, 2, "Готов ...", true, 3, true},
        FailureCase{"LastApply", Op::SetCommState, 3, "Ошибка 3", true, 3, false},
        FailureCase{"Queues", Op::SetupComm, 1, "Готов ...", true, 3, false},
        FailureCase{"ReadingTimeouts", Op::GetCommTimeouts, 1, "Готов ...", true, 3, false},
        FailureCase{"ApplyingTimeouts", Op::SetCommTimeouts, 1, "Готов ...", true, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortConnectionTest, EmptyNameOpensTheBarePathAndFails) {
  PortName.clear();
  OpenPort();
  // The prefix goes before whatever the name holds, so an empty name still leads to a real open
  // attempt, which then fails like that of an unknown device.
  EXPECT_EQ(fake.CallsOf(Op::CreateFileA)[0].text, "\\\\.\\");
  EXPECT_EQ(PortHandle, platform::INVALID_HANDLE_VALUE);
  EXPECT_EQ(out.ready, "Ошибка 1");
}

TEST_F(PortConnectionTest, NoNewOpenAfterAFailedOneUntilClosed) {
  PortName = "COM9";  // not a device
  OpenPort();
  OpenPort();
  // The invalid marker left by the first attempt blocks a second CreateFileA, yet the error status
  // is written again, hence two writes for one open.
  EXPECT_EQ(fake.CallsOf(Op::CreateFileA).size(), 1u);
  EXPECT_EQ(out.ready, "Ошибка 1");
  EXPECT_EQ(out.WritesTo("eReady").size(), 2u);

  // Closing turns the marker back into NO_HANDLE, and that is what lets the next OpenPort try the
  // device again.
  ClosePort();
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_TRUE(fake.CallsOf(Op::CloseHandle).empty()) << "the marker is not a handle";
  PortName = "COM3";
  OpenPort();
  EXPECT_EQ(fake.CallsOf(Op::CreateFileA).size(), 2u);
  EXPECT_EQ(out.ready, "Готов ...");
}

TEST_F(PortConnectionTest, OpenWhileOpenConfiguresTheSameDeviceAgain) {
  OpenPort();
  const platform::HANDLE first = PortHandle;
  // Emptied so that the counts below cover the second open alone.
  fake.calls.clear();
  OpenPort();
  EXPECT_EQ(PortHandle, first);
  EXPECT_TRUE(fake.CallsOf(Op::CreateFileA).empty());
  EXPECT_EQ(fake.CallsOf(Op::SetCommState).size(), 3u);
  EXPECT_EQ(fake.CallsOf(Op::SetCommTimeouts).size(), 2u);
  EXPECT_EQ(out.ready, "Готов ...");
}

TEST_F(PortConnectionTest, CloseReleasesTheDeviceAndShowsNothing) {
  OpenPort();
  // Kept because ClosePort resets PortHandle, and the released handle must be compared with the
  // one that was held.
  const platform::HANDLE h = PortHandle;
  const auto writes = out.writes.size();
  ClosePort();
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(fake.OpenHandles(), 0);
  ASSERT_EQ(fake.CallsOf(Op::CloseHandle).size(), 1u);
  EXPECT_EQ(fake.CallsOf(Op::CloseHandle)[0].handle, h);
  EXPECT_EQ(out.writes.size(), writes);
  EXPECT_EQ(PortName, "COM3");

  ClosePort();  // nothing held: nothing released
  EXPECT_EQ(fake.CallsOf(Op::CloseHandle).size(), 1u);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
}

}  // namespace
}  // namespace ranvel
