// The serial layer's contract: what every backend does alike, so that the
// logic, tested on the fake, meets the same answers on Linux and on Windows.
// Each backend's tests instantiate the suite with a line type of its own:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, FakeLine);
//
// A line type derives from SerialLine and is made afresh for every test;
// declared outside any namespace, its name alone tells the tests apart
// ("Contract.AReadDeliversWhatHasComeIn<FakeLine>").
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/SerialBackend.h"
#include "tests/support/EndsWithin.h"
#include "tests/support/SerialCalls.h"

namespace ranvel::testing {

// One backend with the devices that the contract works on.
class SerialLine {
 public:
  // Why a line cannot do something.
  struct Why {
    std::string text;
  };

  virtual ~SerialLine() = default;

  // Why the devices cannot be had here (the suite skips then); nothing when
  // they can.
  virtual std::optional<std::string> Unavailable() { return std::nullopt; }
  virtual platform::SerialBackend& serial() = 0;

  // A device that opens and carries nothing.
  virtual std::string Quiet() = 0;
  // A device on which bytes come in when Arrive() is called.
  virtual std::string Talking() = 0;
  // Makes bytes come in on Talking() and waits until some are queued there.
  // Gives the bytes themselves when exact(), else a stretch of the line's
  // traffic that whatever a read takes next lies within.
  virtual std::string Arrive() = 0;
  virtual bool exact() const { return true; }
  // At most this many bytes may come in between a purge and the next read.
  virtual std::size_t MayComeMeanwhile() const { return 0; }
  // Whether reads last as long as their time-outs say (the fake's take no
  // time at all).
  virtual bool realTime() const { return true; }

  // Why a second open of a held device is let through here; nothing when it
  // is refused, as on Windows.
  virtual std::optional<std::string> SharingNotEnforced() { return std::nullopt; }
  // Whether the value of a closed handle may soon stand for another object
  // (Windows reuses handle values), so that it cannot serve as an unknown one.
  virtual bool reusesHandleValues() const { return false; }

  // A device on which every byte value, 0 to 255 in order, comes in when
  // ArriveEveryByte() is called: once when exact(), else over and over.
  virtual std::string EveryByteLine() { return Talking(); }
  virtual void ArriveEveryByte() = 0;
  // What has reached the instrument's end of Talking() from the program's
  // side since the line was made, waiting a moment for what is on its way;
  // or says why this line cannot tell.
  virtual std::variant<std::string, Why> ReachedTheInstrument() = 0;

  // A device that Unplug() takes away, ready to be opened.
  virtual std::string Doomed() = 0;
  // Takes Doomed() away as pulling its cable does, now or within a few
  // seconds; or says why it cannot.
  virtual std::optional<std::string> Unplug() = 0;
};

inline bool IsOpen(platform::HANDLE h) {
  return h != platform::NO_HANDLE && h != platform::INVALID_HANDLE_VALUE;
}

// Holds a handle for one test; closes it at the end.
class HeldDevice {
 public:
  HeldDevice(platform::SerialBackend& serial, const std::string& name)
      : serial_(serial), handle_(OpenDevice(serial, name)) {}
  ~HeldDevice() {
    if (IsOpen(handle_)) serial_.CloseHandle(handle_);
  }
  HeldDevice(const HeldDevice&) = delete;
  HeldDevice& operator=(const HeldDevice&) = delete;

  platform::HANDLE get() const { return handle_; }
  bool open() const { return IsOpen(handle_); }
  // Closes now; false when the backend refused.
  bool Close() {
    const bool closed = serial_.CloseHandle(handle_) != platform::FALSE;
    handle_ = platform::NO_HANDLE;
    return closed;
  }

 private:
  platform::SerialBackend& serial_;
  platform::HANDLE handle_;
};

template <class Line>
class SerialContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = line.Unavailable()) GTEST_SKIP() << *why;
  }

  platform::SerialBackend& serial() { return line.serial(); }

  void SetTimeouts(platform::HANDLE h, platform::COMMTIMEOUTS t) {
    ASSERT_NE(serial().SetCommTimeouts(h, &t), platform::FALSE) << serial().GetLastError();
  }

  Line line;
};

TYPED_TEST_SUITE_P(SerialContract);

namespace contract {

using namespace platform;
using namespace std::chrono_literals;

using testing::kInstrumentTimeouts;
inline constexpr COMMTIMEOUTS kAtOnce{MAXDWORD, 0, 0, 0, 0};
inline constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
// Ends reads that must not wait, on a loaded machine too.
inline constexpr auto kAtOnceBound = 400ms;
// Ends reads that wait for their time-out, on a loaded machine too.
inline constexpr auto kLoadedBound = 3000ms;

// A read that must end: one that never does fails the test within seconds.
inline ReadResult BoundedRead(SerialBackend& serial, HANDLE h, DWORD size) {
  return EndsWithin(kLoadedBound + 2000ms, "a read on a silent line",
                    [&] { return ReadFrom(serial, h, size); });
}

inline std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

}  // namespace contract

TYPED_TEST_P(SerialContract, OpensByNameWithAHandleThatIsNeitherNoneNorInvalid) {
  using namespace contract;
  const HANDLE h = OpenDevice(this->serial(), this->line.Quiet());
  EXPECT_NE(h, NO_HANDLE);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(this->serial().CloseHandle(h), FALSE);
}

TYPED_TEST_P(SerialContract, RefusesASecondOpenWhileHeldAndOpensAgainAfterClose) {
  using namespace contract;
  if (const auto why = this->line.SharingNotEnforced()) GTEST_SKIP() << *why;
  HeldDevice first(this->serial(), this->line.Quiet());
  ASSERT_TRUE(first.open());
  this->serial().SetLastError(0);
  EXPECT_EQ(OpenDevice(this->serial(), this->line.Quiet()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(this->serial().GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(first.Close());
  HeldDevice again(this->serial(), this->line.Quiet());
  EXPECT_TRUE(again.open());
}

// The layer reads only and synchronously: the program never writes to the
// instrument, and nothing of it waits on overlapped I/O.
TYPED_TEST_P(SerialContract, RefusesWritingOverlappedAndUnknownNames) {
  using namespace contract;
  struct Case {
    const char* what;
    std::string name;
    DWORD access, flags, error;
  };
  const std::string quiet = this->line.Quiet();
  const Case cases[] = {
      {"write access", quiet, GENERIC_READ | GENERIC_WRITE, 0, ERROR_ACCESS_DENIED},
      {"overlapped", quiet, GENERIC_READ, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
      {"a COM number nobody has", "COM250", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
      {"a name nobody has", "NOSUCHDEVICE", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    this->serial().SetLastError(0);
    const HANDLE h = OpenDevice(this->serial(), c.name, c.access, FILE_ATTRIBUTE_NORMAL | c.flags);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(this->serial().GetLastError(), c.error);
    if (IsOpen(h)) this->serial().CloseHandle(h);
  }
  // Nothing of the refused opens holds the device.
  HeldDevice held(this->serial(), quiet);
  EXPECT_TRUE(held.open());
}

TYPED_TEST_P(SerialContract, EveryCallOnAnUnknownHandleFailsWithInvalidHandle) {
  using namespace contract;
  SerialBackend& serial = this->serial();
  std::vector<HANDLE> unknown{NO_HANDLE};
  if (!this->line.reusesHandleValues()) {
    const HANDLE closed = OpenDevice(serial, this->line.Quiet());
    ASSERT_TRUE(IsOpen(closed));
    ASSERT_NE(serial.CloseHandle(closed), FALSE);
    unknown.push_back(closed);
  }
  for (const HANDLE h : unknown) {
    SCOPED_TRACE(h);
    DCB dcb;
    COMMTIMEOUTS t;
    char buffer[8];
    DWORD got = 99;
    const auto fails = [&serial](const char* what, auto call) {
      serial.SetLastError(0);
      EXPECT_EQ(call(), FALSE) << what;
      EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_HANDLE) << what;
    };
    fails("GetCommState", [&] { return serial.GetCommState(h, &dcb); });
    fails("SetCommState", [&] { return serial.SetCommState(h, &dcb); });
    fails("SetupComm", [&] { return serial.SetupComm(h, 64, 64); });
    fails("GetCommTimeouts", [&] { return serial.GetCommTimeouts(h, &t); });
    fails("SetCommTimeouts", [&] { return serial.SetCommTimeouts(h, &t); });
    fails("PurgeComm", [&] { return serial.PurgeComm(h, kPurgeAll); });
    fails("ReadFile", [&] { return serial.ReadFile(h, buffer, sizeof buffer, &got, nullptr); });
    EXPECT_EQ(got, 0u);
    fails("CloseHandle", [&] { return serial.CloseHandle(h); });
  }
}

// A poll after a failed open purges and reads through the invalid-handle
// value.
TYPED_TEST_P(SerialContract, ReadingThroughTheInvalidHandleValueDeliversNothing) {
  using namespace contract;
  char buffer[64];
  DWORD got = 99;
  this->serial().SetLastError(0);
  EXPECT_EQ(this->serial().ReadFile(INVALID_HANDLE_VALUE, buffer, sizeof buffer, &got, nullptr),
            FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_NE(this->serial().GetLastError(), ERROR_SUCCESS);
}

TYPED_TEST_P(SerialContract, AReadWithoutACountOrOverlappedIsRefused) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Quiet());
  ASSERT_TRUE(held.open());
  char buffer[8];
  this->serial().SetLastError(0);
  EXPECT_EQ(this->serial().ReadFile(held.get(), buffer, sizeof buffer, nullptr, nullptr), FALSE);
  EXPECT_EQ(this->serial().GetLastError(), ERROR_INVALID_PARAMETER);

  DWORD got = 99;
  char overlapped[64] = {};
  this->serial().SetLastError(0);
  EXPECT_EQ(this->serial().ReadFile(held.get(), buffer, sizeof buffer, &got, overlapped), FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(this->serial().GetLastError(), ERROR_INVALID_PARAMETER);
}

TYPED_TEST_P(SerialContract, TheInstrumentsLineSettingsQueuesAndTimeoutsAreSetAndReadBack) {
  using namespace contract;
  SerialBackend& serial = this->serial();
  HeldDevice held(serial, this->line.Quiet());
  ASSERT_TRUE(held.open());
  DCB dcb;
  ASSERT_NE(serial.GetCommState(held.get(), &dcb), FALSE);
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_NE(serial.SetCommState(held.get(), &dcb), FALSE) << serial.GetLastError();
  DCB back;
  ASSERT_NE(serial.GetCommState(held.get(), &back), FALSE);
  EXPECT_EQ(back.BaudRate, 9600u);
  EXPECT_EQ(back.ByteSize, 8u);
  EXPECT_EQ(back.Parity, NOPARITY);
  EXPECT_EQ(back.StopBits, ONESTOPBIT);

  EXPECT_NE(serial.SetupComm(held.get(), 64, 64), FALSE);
  COMMTIMEOUTS set{65535, 5, 100, 7, 8};
  ASSERT_NE(serial.SetCommTimeouts(held.get(), &set), FALSE);
  COMMTIMEOUTS got;
  ASSERT_NE(serial.GetCommTimeouts(held.get(), &got), FALSE);
  EXPECT_EQ(got, set);
}

TYPED_TEST_P(SerialContract, AReadDeliversWhatHasComeIn) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Talking());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), kInstrumentTimeouts);
  const std::string came = this->line.Arrive();
  const ReadResult r = ReadFrom(this->serial(), held.get(), 64);
  EXPECT_NE(r.ok, FALSE) << r.error;
  EXPECT_FALSE(r.bytes.empty());
  if (this->line.exact()) {
    EXPECT_EQ(r.bytes, came);
  } else {
    EXPECT_THAT(came, ::testing::HasSubstr(r.bytes));
  }
}

TYPED_TEST_P(SerialContract, APurgeDiscardsWhatHadComeIn) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Talking());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), kAtOnce);
  const std::string came = this->line.Arrive();
  ASSERT_NE(this->serial().PurgeComm(held.get(), kPurgeAll), FALSE);
  const ReadResult r = ReadFrom(this->serial(), held.get(), 64);
  EXPECT_NE(r.ok, FALSE) << r.error;
  EXPECT_LE(r.bytes.size(), this->line.MayComeMeanwhile()) << "came in: " << came;
}

TYPED_TEST_P(SerialContract, ASilentReadEndsAfterItsTotalTimeoutWithNothing) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Quiet());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), kInstrumentTimeouts);
  const ReadResult r = BoundedRead(this->serial(), held.get(), 64);
  EXPECT_NE(r.ok, FALSE) << r.error;
  EXPECT_EQ(r.bytes, "");
  if (this->line.realTime()) {
    EXPECT_GE(r.elapsed, 300ms);
  }
  EXPECT_LT(r.elapsed, kLoadedBound);
}

TYPED_TEST_P(SerialContract, ASilentReadWithIntervalMaxdwordAndNoTotalsReturnsAtOnce) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Quiet());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), kAtOnce);
  const ReadResult r = BoundedRead(this->serial(), held.get(), 64);
  EXPECT_NE(r.ok, FALSE) << r.error;
  EXPECT_EQ(r.bytes, "");
  EXPECT_LT(r.elapsed, kAtOnceBound);
}

// Time-outs never set (all zero: wait for every byte) or long: each read
// still ends within the layer's limit, and the handle keeps its time-outs.
TYPED_TEST_P(SerialContract, NoSilentReadOutlastsTheWaitLimitWhateverTheTimeouts) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Quiet());
  ASSERT_TRUE(held.open());
  for (const COMMTIMEOUTS& t : {COMMTIMEOUTS{0, 0, 0, 0, 0}, COMMTIMEOUTS{0, 0, 60000, 0, 0},
                                COMMTIMEOUTS{0, 1000, 0, 0, 0}, COMMTIMEOUTS{50, 0, 0, 1, 2}}) {
    SCOPED_TRACE(::testing::Message()
                 << t.ReadIntervalTimeout << "," << t.ReadTotalTimeoutMultiplier << ","
                 << t.ReadTotalTimeoutConstant);
    this->SetTimeouts(held.get(), t);
    const ReadResult r = BoundedRead(this->serial(), held.get(), 64);
    EXPECT_NE(r.ok, FALSE) << r.error;
    EXPECT_EQ(r.bytes, "");
    EXPECT_LT(r.elapsed, kLoadedBound);
    COMMTIMEOUTS after;
    ASSERT_NE(this->serial().GetCommTimeouts(held.get(), &after), FALSE);
    EXPECT_EQ(after, t);
  }
}

// A pulled cable ends reads at once with nothing, however long their
// time-outs; the handle still closes.
TYPED_TEST_P(SerialContract, ReadsFailAtOnceWithNothingOnceTheDeviceHasGone) {
  using namespace contract;
  HeldDevice held(this->serial(), this->line.Doomed());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), COMMTIMEOUTS{0, 0, 2000, 0, 0});
  if (const auto why = this->line.Unplug()) GTEST_SKIP() << *why;
  // Gone now, or within a few seconds for a line that goes by itself.
  ReadResult r;
  const auto until = std::chrono::steady_clock::now() + 15s;
  do {
    r = ReadFrom(this->serial(), held.get(), 64);
  } while (r.ok != FALSE && std::chrono::steady_clock::now() < until);
  ASSERT_EQ(r.ok, FALSE) << "reads went on succeeding";
  EXPECT_EQ(r.bytes, "");
  EXPECT_NE(r.error, ERROR_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    r = ReadFrom(this->serial(), held.get(), 64);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_EQ(r.bytes, "");
    EXPECT_LT(r.elapsed, 1000ms) << "a read on a gone device waited";
  }
  EXPECT_TRUE(held.Close());
}

TYPED_TEST_P(SerialContract, TheListingOfAllNamesHoldsTheDevicesAndFitsTheBufferOrFails) {
  using namespace contract;
  std::string buffer(1 << 16, '\0');
  this->serial().SetLastError(0);
  const DWORD count =
      this->serial().QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  ASSERT_GT(count, 0u);
  EXPECT_EQ(this->serial().GetLastError(), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (std::size_t at = 0; at < count && buffer[at] != '\0';) {
    const std::size_t end = buffer.find('\0', at);
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_THAT(names, ::testing::IsSupersetOf({this->line.Quiet(), this->line.Talking()}));

  char small[4];
  this->serial().SetLastError(0);
  EXPECT_EQ(this->serial().QueryDosDeviceA(nullptr, small, sizeof small), 0u);
  EXPECT_EQ(this->serial().GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Windows refuses these three; a backend that took them would let the
// logic's tests pass on calls that fail where the program runs.
TYPED_TEST_P(SerialContract, RefusesAnEmptyQueueAnUnknownPurgeAndTimeoutsThatWaitForEver) {
  using namespace contract;
  SerialBackend& serial = this->serial();
  HeldDevice held(serial, this->line.Quiet());
  ASSERT_TRUE(held.open());
  COMMTIMEOUTS before;
  ASSERT_NE(serial.GetCommTimeouts(held.get(), &before), FALSE);

  serial.SetLastError(0);
  EXPECT_EQ(serial.SetupComm(held.get(), 0, 64), FALSE) << "no input queue";
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  serial.SetLastError(0);
  EXPECT_EQ(serial.PurgeComm(held.get(), PURGE_RXCLEAR | 0x10), FALSE) << "an unknown flag";
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS never{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
  serial.SetLastError(0);
  EXPECT_EQ(serial.SetCommTimeouts(held.get(), &never), FALSE) << "all three MAXDWORD";
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS after;
  ASSERT_NE(serial.GetCommTimeouts(held.get(), &after), FALSE);
  EXPECT_EQ(after, before) << "refused time-outs must leave the handle's own";
}

TYPED_TEST_P(SerialContract, EveryByteValueArrivesUnchanged) {
  using namespace contract;
  const std::string all = EveryByte();
  HeldDevice held(this->serial(), this->line.EveryByteLine());
  ASSERT_TRUE(held.open());
  this->SetTimeouts(held.get(), kInstrumentTimeouts);
  this->line.ArriveEveryByte();
  std::string got;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until &&
         (this->line.exact() ? got.size() < all.size() : got.find(all) == std::string::npos)) {
    const ReadResult r = BoundedRead(this->serial(), held.get(), 256);
    ASSERT_NE(r.ok, FALSE) << r.error;
    got += r.bytes;
  }
  if (this->line.exact()) {
    EXPECT_EQ(got, all);
  } else {
    EXPECT_NE(got.find(all), std::string::npos)
        << "the 256 byte values never came in unchanged and in order; " << got.size()
        << " bytes came";
  }
}

// Settings, queues, time-outs, purges and reads as the program makes them:
// none of them may put a byte on the line (an echo, a flow-control byte).
TYPED_TEST_P(SerialContract, AWholeSessionNeverSendsAByteToTheInstrument) {
  using namespace contract;
  SerialBackend& serial = this->serial();
  const auto before = this->line.ReachedTheInstrument();
  if (const auto* why = std::get_if<SerialLine::Why>(&before)) GTEST_SKIP() << why->text;
  {
    HeldDevice held(serial, this->line.Talking());
    ASSERT_TRUE(held.open());
    DCB dcb;
    ASSERT_NE(serial.GetCommState(held.get(), &dcb), FALSE);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.EvtChar = 0x0D;
    serial.SetCommState(held.get(), &dcb);
    serial.SetupComm(held.get(), 64, 64);
    this->SetTimeouts(held.get(), kInstrumentTimeouts);
    this->line.Arrive();
    serial.PurgeComm(held.get(), kPurgeAll);
    this->line.Arrive();
    BoundedRead(serial, held.get(), 64);
    BoundedRead(serial, held.get(), 64);
  }
  const auto after = this->line.ReachedTheInstrument();
  ASSERT_TRUE(std::holds_alternative<std::string>(after));
  EXPECT_EQ(std::get<std::string>(after).size(), std::get<std::string>(before).size())
      << "the instrument received something";
}

REGISTER_TYPED_TEST_SUITE_P(
    SerialContract, OpensByNameWithAHandleThatIsNeitherNoneNorInvalid,
    RefusesASecondOpenWhileHeldAndOpensAgainAfterClose, RefusesWritingOverlappedAndUnknownNames,
    EveryCallOnAnUnknownHandleFailsWithInvalidHandle,
    ReadingThroughTheInvalidHandleValueDeliversNothing, AReadWithoutACountOrOverlappedIsRefused,
    TheInstrumentsLineSettingsQueuesAndTimeoutsAreSetAndReadBack, AReadDeliversWhatHasComeIn,
    APurgeDiscardsWhatHadComeIn, ASilentReadEndsAfterItsTotalTimeoutWithNothing,
    ASilentReadWithIntervalMaxdwordAndNoTotalsReturnsAtOnce,
    NoSilentReadOutlastsTheWaitLimitWhateverTheTimeouts,
    ReadsFailAtOnceWithNothingOnceTheDeviceHasGone,
    TheListingOfAllNamesHoldsTheDevicesAndFitsTheBufferOrFails,
    RefusesAnEmptyQueueAnUnknownPurgeAndTimeoutsThatWaitForEver, EveryByteValueArrivesUnchanged,
    AWholeSessionNeverSendsAByteToTheInstrument);

}  // namespace ranvel::testing
