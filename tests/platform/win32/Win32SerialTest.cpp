// The Win32 backend on a real serial line: what the port connection, the
// frame reader and discovery rely on, through the layer's free functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialApi.h"
#include "tests/platform/win32/TestLineFixture.h"
#include "tests/platform/win32/WineHost.h"

namespace ranvel::platform {
namespace {

using ranvel::testing::kLineFrame;
using ranvel::testing::kProgramTimeouts;
using ranvel::testing::MillisecondsSince;
using ranvel::testing::OpenedLine;
using Clock = std::chrono::steady_clock;

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

class Win32LineTest : public ranvel::testing::TestLineFixture {};

TEST_F(Win32LineTest, OpensByDevicePathAndCloses) {
  const HANDLE h = CreateFileA(("\\\\.\\" + framesLine).c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NO_HANDLE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_NE(h, NO_HANDLE);
  EXPECT_NE(CloseHandle(h), FALSE);
}

TEST_F(Win32LineTest, OpenWithoutSharingKeepsOthersOut) {
  if (ranvel::testing::RunningUnderWine()) GTEST_SKIP() << "Wine does not enforce sharing";
  OpenedLine first(framesLine);
  ASSERT_TRUE(first.open());
  OpenedLine second(framesLine);
  EXPECT_FALSE(second.open());
}

struct LineSettings {
  const char* name;
  DWORD baudRate;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
};

class Win32LineSettingsTest : public ranvel::testing::TestLineFixture,
                              public ::testing::WithParamInterface<LineSettings> {};

TEST_P(Win32LineSettingsTest, AreSetAndReadBack) {
  const LineSettings& s = GetParam();
  OpenedLine line(framesLine);
  ASSERT_TRUE(line.open());
  DCB dcb;
  ASSERT_NE(GetCommState(line.handle(), &dcb), FALSE);
  dcb.BaudRate = s.baudRate;
  dcb.ByteSize = s.byteSize;
  dcb.Parity = s.parity;
  dcb.StopBits = s.stopBits;
  dcb.EvtChar = 0x0D;
  ASSERT_NE(SetCommState(line.handle(), &dcb), FALSE);

  DCB back;
  ASSERT_NE(GetCommState(line.handle(), &back), FALSE);
  EXPECT_EQ(back.BaudRate, s.baudRate);
  EXPECT_EQ(back.ByteSize, s.byteSize);
  EXPECT_EQ(back.Parity, s.parity);
  EXPECT_EQ(back.StopBits, s.stopBits);
  // Wine keeps no event character and reads it back as 0.
  if (!ranvel::testing::RunningUnderWine()) {
    EXPECT_EQ(back.EvtChar, 0x0D);
  }
}

// A pseudo-terminal keeps only 8 data bits without parity, so the lines
// differ in speed and stop bits.
INSTANTIATE_TEST_SUITE_P(
    Lines, Win32LineSettingsTest,
    ::testing::Values(LineSettings{"Instrument9600_8N1", 9600, 8, NOPARITY, ONESTOPBIT},
                      LineSettings{"Other4800_8N2", 4800, 8, NOPARITY, TWOSTOPBITS},
                      LineSettings{"Other19200_8N1", 19200, 8, NOPARITY, ONESTOPBIT}),
    [](const ::testing::TestParamInfo<LineSettings>& info) {
      return std::string(info.param.name);
    });

// Every field travels to the system and back on its own; these are ones
// that Wine keeps too, set and then cleared again.
TEST_F(Win32LineTest, FlowControlAndEndCharacterAreSetAndReadBack) {
  OpenedLine line(silentLine);
  ASSERT_TRUE(line.open());
  DCB driver;
  ASSERT_NE(GetCommState(line.handle(), &driver), FALSE);
  for (const DWORD on : {1u, 0u}) {
    DCB dcb = driver;
    dcb.fOutxCtsFlow = on;
    dcb.fOutX = on;
    dcb.fInX = on;
    dcb.EofChar = on ? 0x1A : 0x04;
    ASSERT_NE(SetCommState(line.handle(), &dcb), FALSE);
    DCB back;
    ASSERT_NE(GetCommState(line.handle(), &back), FALSE);
    EXPECT_EQ(back.fOutxCtsFlow, on);
    EXPECT_EQ(back.fOutX, on);
    EXPECT_EQ(back.fInX, on);
    EXPECT_EQ(back.EofChar, dcb.EofChar);
    EXPECT_EQ(back.BaudRate, driver.BaudRate);
  }
  ASSERT_NE(SetCommState(line.handle(), &driver), FALSE);
}

TEST_F(Win32LineTest, QueuesAndTimeoutsAreSetAndReadBack) {
  OpenedLine line(framesLine);
  ASSERT_TRUE(line.open());
  EXPECT_NE(SetupComm(line.handle(), 64, 64), FALSE);
  COMMTIMEOUTS set{65535, 5, 100, 7, 8};
  ASSERT_NE(SetCommTimeouts(line.handle(), &set), FALSE);
  COMMTIMEOUTS back;
  ASSERT_NE(GetCommTimeouts(line.handle(), &back), FALSE);
  EXPECT_EQ(back, set);
}

TEST_F(Win32LineTest, SilentReadEndsAfterTheTotalTimeout) {
  OpenedLine line(silentLine);
  ASSERT_TRUE(line.open());
  COMMTIMEOUTS timeouts = kProgramTimeouts;
  ASSERT_NE(SetCommTimeouts(line.handle(), &timeouts), FALSE);

  std::array<char, 64> buffer{};
  DWORD count = 99;
  const auto start = Clock::now();
  EXPECT_NE(ReadFile(line.handle(), buffer.data(), 64, &count, nullptr), FALSE);
  const long long waited = MillisecondsSince(start);
  EXPECT_EQ(count, 0u);
  // 5 x 64 + 100 = 420 ms; the bounds are loose for busy machines.
  EXPECT_GE(waited, 300);
  EXPECT_LT(waited, 3000);
}

TEST_F(Win32LineTest, FrameIsReadWholeAfterAPurge) {
  OpenedLine line(framesLine);
  ASSERT_TRUE(line.open());
  COMMTIMEOUTS timeouts = kProgramTimeouts;
  ASSERT_NE(SetCommTimeouts(line.handle(), &timeouts), FALSE);

  // As a poll does: a read may start inside a frame if it was being
  // delivered during the purge, so up to four attempts.
  std::string got;
  for (int attempt = 0; attempt < 4 && got.rfind("Bx", 0) != 0; ++attempt) {
    std::array<char, 64> buffer{};
    DWORD count = 0;
    PurgeComm(line.handle(), kPurgeAll);
    ASSERT_NE(ReadFile(line.handle(), buffer.data(), 64, &count, nullptr), FALSE);
    got.assign(buffer.data(), std::min<DWORD>(count, 64));
  }
  EXPECT_EQ(got.substr(0, sizeof kLineFrame - 1), kLineFrame);
}

TEST_F(Win32LineTest, PurgeDiscardsWhatWasQueued) {
  OpenedLine line(framesLine);
  ASSERT_TRUE(line.open());
  COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
  ASSERT_NE(SetCommTimeouts(line.handle(), &atOnce), FALSE);
  std::array<char, 64> buffer{};
  DWORD count = 0;
  // Frames pile up while nobody reads; a read that returns at once right
  // after the purge finds at most the one frame that came in meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  ASSERT_NE(PurgeComm(line.handle(), kPurgeAll), FALSE);
  ASSERT_NE(ReadFile(line.handle(), buffer.data(), 64, &count, nullptr), FALSE);
  EXPECT_LE(count, sizeof kLineFrame - 1);
}

// Time-outs that would let a read wait far longer than the limit, or for
// ever; every read through the layer still ends, and the handle keeps them.
class Win32ReadBoundLineTest : public ranvel::testing::TestLineFixture,
                               public ::testing::WithParamInterface<COMMTIMEOUTS> {};

TEST_P(Win32ReadBoundLineTest, SilentReadEndsWithinTheLimit) {
  OpenedLine line(silentLine);
  ASSERT_TRUE(line.open());
  COMMTIMEOUTS timeouts = GetParam();
  ASSERT_NE(SetCommTimeouts(line.handle(), &timeouts), FALSE);

  std::array<char, 64> buffer{};
  DWORD count = 99;
  const auto start = Clock::now();
  EXPECT_NE(ReadFile(line.handle(), buffer.data(), 64, &count, nullptr), FALSE);
  const long long waited = MillisecondsSince(start);
  EXPECT_EQ(count, 0u);
  // The limit is 500 ms; the shortest of these records asks for 20 s.
  EXPECT_LT(waited, 10000);

  COMMTIMEOUTS after;
  ASSERT_NE(GetCommTimeouts(line.handle(), &after), FALSE);
  EXPECT_EQ(after, GetParam());
}

std::string TimeoutsCaseName(const ::testing::TestParamInfo<COMMTIMEOUTS>& info) {
  static const char* const names[] = {"AllZero", "IntervalOnly", "LongConstant", "LongMultiplier"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Timeouts, Win32ReadBoundLineTest,
                         ::testing::Values(COMMTIMEOUTS{0, 0, 0, 0, 0},
                                           COMMTIMEOUTS{50, 0, 0, 1, 2},
                                           COMMTIMEOUTS{0, 0, 20000, 0, 0},
                                           COMMTIMEOUTS{0, 1000, 0, 0, 0}),
                         TimeoutsCaseName);

TEST(Win32Serial, ReadThroughNoHandleDeliversNothing) {
  for (const HANDLE h : {NO_HANDLE, INVALID_HANDLE_VALUE}) {
    std::array<char, 64> buffer{};
    DWORD count = 99;
    EXPECT_EQ(ReadFile(h, buffer.data(), 64, &count, nullptr), FALSE) << h;
    EXPECT_EQ(count, 0u) << h;
  }
}

class Win32OpenFailureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(Win32OpenFailureTest, GivesTheInvalidHandleValue) {
  SetLastError(0);
  const HANDLE h = CreateFileA(GetParam(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NO_HANDLE);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Paths, Win32OpenFailureTest,
                         ::testing::Values("\\\\.\\", "\\\\.\\COM250", "\\\\.\\NOSUCHDEVICE"));

std::vector<std::string> SplitNames(const std::string& buffer, DWORD count) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < count && buffer[at] != '\0') {
    const std::size_t end = buffer.find('\0', at);
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

TEST_F(Win32LineTest, DeviceNamesListTheLines) {
  std::string buffer(1 << 16, '\0');
  SetLastError(0);
  const DWORD count = QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  ASSERT_GT(count, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_THAT(SplitNames(buffer, count), ::testing::IsSupersetOf({framesLine, silentLine}));
}

TEST(Win32Serial, DeviceNamesInATooSmallBufferFailWithItsError) {
  std::array<char, 8> buffer{};
  SetLastError(0);
  EXPECT_EQ(QueryDosDeviceA(nullptr, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Win32Serial, SystemMessagesComeFromTheSystemTable) {
  std::array<char, 256> buffer{};
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageA(flags, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer.data(),
                                      buffer.size(), nullptr);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(buffer.data()).size(), length);
  // A code that the table lacks has no text.
  EXPECT_EQ(FormatMessageA(flags, nullptr, 0x2FFFFFFF, 0, buffer.data(), buffer.size(), nullptr),
            0u);
}

}  // namespace
}  // namespace ranvel::platform
