// The line's arithmetic: ten bit times a byte at 9600 baud, and bytes handed
// out no sooner than they would have arrived.
#include "simulator/LinePacer.h"

#include <gtest/gtest.h>

namespace ranvel::sim {
namespace {

using namespace std::chrono_literals;

TEST(LineTime, TenBitsAByteAt9600Baud) {
  EXPECT_EQ(LineTime(0), 0ns);
  EXPECT_EQ(LineTime(1), 1041667ns);  // 1.0417 ms, rounded up
  EXPECT_EQ(LineTime(48), 50ms);      // a usual frame
  EXPECT_EQ(LineTime(960), 1s);
  EXPECT_EQ(LineTime(960 * 3600 + 1), 3600s + 1041667ns);
}

TEST(BytesInLineTime, ByteArrivesExactlyAtItsLineTime) {
  for (std::size_t n : {1u, 2u, 23u, 24u, 25u, 47u, 48u, 64u, 959u, 960u, 961u, 100000u}) {
    EXPECT_EQ(BytesInLineTime(LineTime(n)), n) << n;
    EXPECT_EQ(BytesInLineTime(LineTime(n) - 1ns), n - 1) << n;
  }
  EXPECT_EQ(BytesInLineTime(-5ms), 0u);
}

TEST(LinePacer, HandsOutBytesAsTheyArrive) {
  const Clock::time_point t0{};
  LinePacer pacer(t0);
  pacer.Send("0123456789", t0 + 10ms);
  EXPECT_EQ(pacer.TakeDue(t0 + 10ms), "");
  EXPECT_EQ(pacer.NextDue(), t0 + 10ms + LineTime(1));
  EXPECT_EQ(pacer.TakeDue(t0 + 10ms + LineTime(3)), "012");
  EXPECT_EQ(pacer.TakeDue(t0 + 10ms + LineTime(3)), "");
  EXPECT_EQ(pacer.NextDue(), t0 + 10ms + LineTime(4));
  EXPECT_FALSE(pacer.Idle());
  EXPECT_EQ(pacer.TakeDue(t0 + 1s), "3456789");
  EXPECT_TRUE(pacer.Idle());
  EXPECT_EQ(pacer.LineFreeAt(), t0 + 10ms + LineTime(10));
}

TEST(LinePacer, TransmissionWaitsForTheLineToBeFree) {
  const Clock::time_point t0{};
  LinePacer pacer(t0);
  pacer.Send(std::string(96, 'a'), t0);  // 100 ms of line
  EXPECT_EQ(pacer.TakeDue(t0 + 100ms).size(), 96u);
  pacer.Send("bc", t0 + 50ms);  // due before the line is free
  EXPECT_EQ(pacer.TakeDue(t0 + 100ms), "");
  EXPECT_EQ(pacer.NextDue(), t0 + 100ms + LineTime(1));
  pacer.TakeDue(t0 + 200ms);
  pacer.Send("d", t0 + 300ms);  // the line is idle by then: no earlier
  EXPECT_EQ(pacer.TakeDue(t0 + 300ms), "");
  EXPECT_EQ(pacer.TakeDue(t0 + 300ms + LineTime(1)), "d");
}

TEST(LinePacer, WholeTransmissionsArriveAtOnceWhenTheyStart) {
  const Clock::time_point t0{};
  LinePacer pacer(t0, true);
  pacer.Send("0123456789", t0 + 10ms);
  EXPECT_EQ(pacer.NextDue(), t0 + 10ms);
  EXPECT_EQ(pacer.TakeDue(t0 + 9ms), "");
  EXPECT_EQ(pacer.TakeDue(t0 + 10ms), "0123456789");
  EXPECT_TRUE(pacer.Idle());
  EXPECT_EQ(pacer.LineFreeAt(), t0 + 10ms);
}

}  // namespace
}  // namespace ranvel::sim
