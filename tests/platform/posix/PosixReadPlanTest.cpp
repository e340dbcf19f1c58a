// When a read ends, by the Windows meaning of COMMTIMEOUTS within the
// layer's wait limit: the arithmetic, without waiting.
#include "platform/posix/PosixRead.h"

#include <gtest/gtest.h>

namespace ranvel::platform {
namespace {

using std::chrono::milliseconds;

struct PlanCase {
  const char* what;
  COMMTIMEOUTS timeouts;
  DWORD bytes;
  ReadPlan plan;
};

// An interval left out means no limit on the gap between bytes, which differs from an interval of
// zero milliseconds.
ReadPlan Plan(int totalMs, std::optional<milliseconds> interval = std::nullopt, bool atOnce = false,
              bool onFirst = false) {
  ReadPlan p;
  p.total = milliseconds(totalMs);
  p.interval = interval;
  p.returnAtOnce = atOnce;
  p.returnOnFirstBytes = onFirst;
  return p;
}

COMMTIMEOUTS T(DWORD interval, DWORD multiplier, DWORD constant) {
  COMMTIMEOUTS t;
  t.ReadIntervalTimeout = interval;
  t.ReadTotalTimeoutMultiplier = multiplier;
  t.ReadTotalTimeoutConstant = constant;
  return t;
}

// The total is multiplier x bytes + constant, cut to 500 ms: 5 x 10 + 100 gives 150, while 10 x 64
// = 640 becomes 500. A sum of zero means no total in Windows terms, so the limit stands in. With
// MAXDWORD in all three places the sum needs 64 bits before it is cut.
TEST(PlanRead, FollowsTheWindowsTimeoutsWithinTheWaitLimit) {
  // A MAXDWORD interval has three readings. With both totals zero the read returns at once. With a
  // MAXDWORD multiplier it returns on the first bytes, and the constant alone is the total, so 200
  // stays 200. With other totals it is an ordinary, very long interval, and 5 x 10 gives 50.
  const PlanCase cases[] = {
      {"the instrument's: 5 x 64 + 100", T(65535, 5, 100), 64, Plan(420, milliseconds(65535))},
      {"multiplier counts the bytes asked", T(0, 5, 100), 10, Plan(150)},
      {"never set: no total, yet the limit", T(0, 0, 0), 64, Plan(500)},
      {"interval only", T(20, 0, 0), 64, Plan(500, milliseconds(20))},
      {"a long total is cut to the limit", T(0, 10, 0), 64, Plan(500)},
      {"no overflow in multiplier x bytes", T(0, MAXDWORD, MAXDWORD), MAXDWORD, Plan(500)},
      {"MAXDWORD interval, no totals: at once", T(MAXDWORD, 0, 0), 64, Plan(500, {}, true)},
      {"MAXDWORD interval and multiplier", T(MAXDWORD, MAXDWORD, 200), 64,
       Plan(200, {}, false, true)},
      {"... with a constant beyond the limit", T(MAXDWORD, MAXDWORD, 5000), 64,
       Plan(500, {}, false, true)},
      {"MAXDWORD interval with a total is an interval", T(MAXDWORD, 0, 100), 64,
       Plan(100, milliseconds(MAXDWORD))},
      {"... also with a multiplier alone", T(MAXDWORD, 5, 0), 10, Plan(50, milliseconds(MAXDWORD))},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadPlan p = PlanRead(c.timeouts, c.bytes);
    // The total is compared even for a read that returns at once, where the plan still carries the
    // limit of 500.
    EXPECT_EQ(p.total, c.plan.total);
    EXPECT_EQ(p.interval, c.plan.interval);
    EXPECT_EQ(p.returnAtOnce, c.plan.returnAtOnce);
    EXPECT_EQ(p.returnOnFirstBytes, c.plan.returnOnFirstBytes);
  }
}

// A character is one start bit, the data bits, a parity bit if there is one, and the stop bits.
// 8N1 at 9600 is 10 bits, 1,041,666 ns with the fraction dropped.
TEST(CharacterTime, CountsStartDataParityAndStopBitsAtTheRate) {
  struct Case {
    DWORD rate;
    BYTE byteSize, parity, stopBits;
    std::chrono::nanoseconds time;
  };
  // The 110 baud case has 1 + 5 + 1 + 1.5 = 8.5 bits, so half bits must survive the arithmetic. A
  // rate of zero gives zero time instead of a division by zero.
  const Case cases[] = {
      {9600, 8, NOPARITY, ONESTOPBIT, std::chrono::nanoseconds(1'041'666)},  // the instrument's
      {300, 7, EVENPARITY, TWOSTOPBITS, std::chrono::nanoseconds(36'666'666)},
      {110, 5, MARKPARITY, ONE5STOPBITS, std::chrono::nanoseconds(77'272'727)},
      {4'000'000, 8, NOPARITY, ONESTOPBIT, std::chrono::nanoseconds(2'500)},
      {0, 8, NOPARITY, ONESTOPBIT, std::chrono::nanoseconds(0)},  // rate unknown
  };
  for (const Case& c : cases) {
    // The rates all differ, so the rate alone identifies a failing case.
    SCOPED_TRACE(c.rate);
    DCB line;
    line.BaudRate = c.rate;
    line.ByteSize = c.byteSize;
    line.Parity = c.parity;
    line.StopBits = c.stopBits;
    EXPECT_EQ(CharacterTime(line), c.time);
  }
}

}  // namespace
}  // namespace ranvel::platform
