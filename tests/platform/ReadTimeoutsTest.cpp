// The bound on every read: which read time-outs may wait longer than the
// limit, and what a read through them is given instead.
#include "platform/ReadTimeouts.h"

#include <gtest/gtest.h>

namespace ranvel::platform {
namespace {

struct BoundCase {
  const char* name;
  COMMTIMEOUTS timeouts;
  DWORD count;
  std::optional<std::uint64_t> longest;  // nothing: without end
  COMMTIMEOUTS bounded;
};

class ReadBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ReadBoundTest, LongestWaitAndTheRecordForOneRead) {
  const BoundCase& c = GetParam();
  EXPECT_EQ(LongestReadWait(c.timeouts, c.count), c.longest);
  EXPECT_EQ(BoundedReadTimeouts(c.timeouts, c.count), c.bounded);
}

constexpr DWORD kMax = MAXDWORD;
constexpr DWORD kLimit = kReadWaitLimitMs;

INSTANTIATE_TEST_SUITE_P(
    Timeouts, ReadBoundTest,
    ::testing::Values(
        // The program's own: 5 x 64 + 100 = 420 ms stays as it is.
        BoundCase{"Program", {65535, 5, 100, 7, 8}, 64, 420, {65535, 5, 100, 7, 8}},
        BoundCase{"ExactlyTheLimit", {0, 0, kLimit, 0, 0}, 64, kLimit, {0, 0, kLimit, 0, 0}},
        // A driver's usual default: wait for every byte, for ever.
        BoundCase{"AllZero", {0, 0, 0, 0, 0}, 64, std::nullopt, {0, 0, kLimit, 0, 0}},
        // The interval starts with the first byte; alone it bounds nothing.
        BoundCase{"IntervalOnly", {50, 0, 0, 3, 4}, 64, std::nullopt, {50, 0, kLimit, 3, 4}},
        BoundCase{"LongConstant", {0, 0, 60000, 0, 9}, 64, 60000, {0, 0, kLimit, 0, 9}},
        BoundCase{"LongMultiplier", {10, 100, 0, 0, 0}, 64, 6400, {10, 0, kLimit, 0, 0}},
        BoundCase{"TotalBeyond32Bits",
                  {0, kMax, kMax, 0, 0},
                  64,
                  std::uint64_t{kMax} * 64 + kMax,
                  {0, 0, kLimit, 0, 0}},
        BoundCase{"ReturnAtOnce", {kMax, 0, 0, 0, 0}, 64, 0, {kMax, 0, 0, 0, 0}},
        // A multiplier makes it an interval with a total, not "at once".
        BoundCase{"MaxIntervalWithAMultiplier", {kMax, 5, 0, 0, 0}, 64, 320, {kMax, 5, 0, 0, 0}},
        // Return with the first byte: the form is kept, only the wait is cut.
        BoundCase{"FirstByteShort", {kMax, kMax, 200, 0, 0}, 64, 200, {kMax, kMax, 200, 0, 0}},
        BoundCase{"FirstByteLong", {kMax, kMax, 9000, 0, 0}, 64, 9000, {kMax, kMax, kLimit, 0, 0}},
        BoundCase{"NothingToRead", {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0}},
        BoundCase{"OneByteUnderMultiplier", {0, 400, 100, 0, 0}, 1, 500, {0, 400, 100, 0, 0}},
        BoundCase{"TwoBytesUnderMultiplier", {0, 400, 100, 0, 0}, 2, 900, {0, 0, kLimit, 0, 0}}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ranvel::platform
