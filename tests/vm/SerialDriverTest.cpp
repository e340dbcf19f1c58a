// The POSIX serial layer on the kernel's own drivers, in the test guest: the
// 8250 driver of a 16550 UART (COM2, its far end the UART it is joined to)
// and the ftdi_sio driver of a USB serial adapter (COM33, its far end a
// UART joined to the adapter's line), with the port list over the real
// /sys: what the serial contract (vm_contract_tests) leaves to real
// drivers. What a pseudo-terminal does differently is said row by row: a
// pty takes every rate and only 8 data bits without parity, and a UART or
// an adapter refuses what its hardware cannot do.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/DeviceNamespace.h"
#include "platform/posix/PosixSerial.h"
#include "tests/support/SerialCalls.h"
#include "tests/vm/GuestMachine.h"

namespace ranvel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::GuestLine;
using testing::kInstrumentTimeouts;
using testing::OpenDevice;
using testing::ReadResult;
using testing::Timeouts;

using testing::GuestRoots;

class DriverFixture : public ::testing::Test {
 protected:
  explicit DriverFixture(const GuestLine& line) : line_(line) {}

  void SetUp() override {
    ASSERT_TRUE(testing::WaitForDevice(line_.device, true)) << line_.device << " is not there";
    // As a desktop's device manager leaves a serial port.
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    ASSERT_EQ(::chown(line_.device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(line_.device.c_str(), 0660), 0);

    ASSERT_TRUE(far_.open()) << line_.farEnd;
  }

  void TearDown() override {
    CloseProbe();
    if (held_ != NO_HANDLE) serial_.CloseHandle(held_);
  }

  // Opens the port by its name and keeps the handle for the test.
  HANDLE Open() {
    held_ = OpenDevice(serial_, line_.name);
    return held_;
  }

  // A descriptor of the test's own on the held device, to look at its
  // settings (root passes the exclusive mode).
  int Probe() {
    if (probe_ < 0) probe_ = ::open(line_.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    return probe_;
  }
  void CloseProbe() {
    if (probe_ >= 0) ::close(probe_);
    probe_ = -1;
  }
  int Queued() { return testing::QueuedOn(line_.device); }
  bool WaitForQueued(int count) { return testing::WaitForQueued(line_.device, count); }

  // The instrument sends `bytes` from the far end.
  void Send(std::string_view bytes) { ASSERT_TRUE(far_.Send(bytes)) << line_.farEnd; }

  void SetTimeouts(COMMTIMEOUTS t) { ASSERT_TRUE(serial_.SetCommTimeouts(held_, &t)); }

  ReadResult Read(DWORD size) { return testing::ReadFrom(serial_, held_, size); }

  // Reads until `count` bytes came or reads bring nothing more.
  std::string ReadAll(std::size_t count) {
    std::string got;
    for (int attempt = 0; attempt < 50 && got.size() < count; ++attempt) {
      const ReadResult r = Read(static_cast<DWORD>(count - got.size()));
      if (!r.ok) break;
      got += r.bytes;
    }
    return got;
  }

  const GuestLine& line_;
  PosixSerial serial_{GuestRoots()};
  testing::FarEnd far_{line_.farEnd};
  HANDLE held_ = NO_HANDLE;
  int probe_ = -1;
};

class OnEachDriver : public DriverFixture, public ::testing::WithParamInterface<GuestLine> {
 protected:
  OnEachDriver() : DriverFixture(GetParam()) {}
  bool OnUart() const { return std::string_view(line_.what) == testing::kUartLine.what; }
};

std::string LineName(const ::testing::TestParamInfo<GuestLine>& info) { return info.param.what; }

INSTANTIATE_TEST_SUITE_P(Guest, OnEachDriver,
                         ::testing::Values(testing::kUartLine, testing::kUsbLine), LineName);

TEST_P(OnEachDriver, ReadsTheInstrumentsLineSettingsBackFromTheDriver) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  DCB dcb;
  ASSERT_TRUE(serial_.GetCommState(held_, &dcb));
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.EvtChar = 0x0D;
  ASSERT_TRUE(serial_.SetCommState(held_, &dcb)) << serial_.GetLastError();
  DCB back;
  ASSERT_TRUE(serial_.GetCommState(held_, &back));
  EXPECT_EQ(back, dcb);
  termios t{};
  ASSERT_EQ(::tcgetattr(Probe(), &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

// Line formats that the hardware takes or refuses. A pty takes every rate
// but only 8 data bits without parity; which of these each driver takes is
// its own.
struct FormatRow {
  const char* what;
  DWORD rate;
  BYTE byteSize, parity, stopBits;
  bool uartTakes, adapterTakes;
};

TEST_P(OnEachDriver, TakesTheFormatsItsHardwareCanCarryAndRefusesTheOthersWhole) {
  const FormatRow rows[] = {
      {"7 data bits, even parity (a pty refuses)", 9600, 7, EVENPARITY, ONESTOPBIT, true, true},
      {"8 data bits, odd parity, 2 stop bits (a pty refuses)", 19200, 8, ODDPARITY, TWOSTOPBITS,
       true, true},
      {"mark parity (a pty refuses)", 9600, 8, MARKPARITY, ONESTOPBIT, true, true},
      {"5 data bits, 1.5 stop bits (a pty refuses)", 1200, 5, NOPARITY, ONE5STOPBITS, true, true},
      {"6 data bits: the adapter's chip has none", 9600, 6, NOPARITY, ONESTOPBIT, true, false},
      {"115200 baud", 115200, 8, NOPARITY, ONESTOPBIT, true, true},
      {"921600 baud: beyond the UART's clock", 921600, 8, NOPARITY, ONESTOPBIT, false, true},
      {"4000000 baud: beyond both (a pty takes it)", 4000000, 8, NOPARITY, ONESTOPBIT, false,
       false},
  };
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  DCB good;
  ASSERT_TRUE(serial_.GetCommState(held_, &good));
  good.BaudRate = 9600;
  good.ByteSize = 8;
  good.Parity = NOPARITY;
  good.StopBits = ONESTOPBIT;
  good.EvtChar = 0x0D;
  ASSERT_TRUE(serial_.SetCommState(held_, &good));

  for (const FormatRow& row : rows) {
    SCOPED_TRACE(row.what);
    DCB dcb = good;
    dcb.BaudRate = row.rate;
    dcb.ByteSize = row.byteSize;
    dcb.Parity = row.parity;
    dcb.StopBits = row.stopBits;
    dcb.EvtChar = 'x';
    const bool takes = OnUart() ? row.uartTakes : row.adapterTakes;
    serial_.SetLastError(0);
    EXPECT_EQ(serial_.SetCommState(held_, &dcb), takes ? TRUE : FALSE);
    DCB now;
    ASSERT_TRUE(serial_.GetCommState(held_, &now));
    if (takes) {
      EXPECT_EQ(now, dcb);
    } else {
      EXPECT_EQ(serial_.GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_EQ(now, good) << "a refused format must leave the line as it was";
    }
    ASSERT_TRUE(serial_.SetCommState(held_, &good));
  }
}

TEST_P(OnEachDriver, EveryByteValueArrivesUnchanged) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  SetTimeouts(kInstrumentTimeouts);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Send(all);
  EXPECT_EQ(ReadAll(all.size()), all);
}

TEST_P(OnEachDriver, PurgeDiscardsWhatCameBeforeIt) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  Send("stale bytes from before the poll");
  ASSERT_TRUE(WaitForQueued(32));
  ASSERT_TRUE(serial_.PurgeComm(held_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR |
                                           PURGE_RXCLEAR));
  EXPECT_EQ(Queued(), 0);
  SetTimeouts(Timeouts(0, 0, 300));
  EXPECT_EQ(Read(64).bytes, "") << "bytes from before the purge came after it";
  Send("Bx:fresh");
  SetTimeouts(kInstrumentTimeouts);
  EXPECT_EQ(ReadAll(8), "Bx:fresh");
}

TEST_P(OnEachDriver, AWholeSessionNeverSendsAByteToTheInstrument) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  DCB dcb;
  serial_.GetCommState(held_, &dcb);
  dcb.BaudRate = 9600;
  dcb.EvtChar = 0x0D;
  serial_.SetCommState(held_, &dcb);
  serial_.SetupComm(held_, 64, 64);
  SetTimeouts(Timeouts(65535, 5, 10));
  Send("Bx:1\r\n");
  serial_.PurgeComm(held_, 0x0F);
  Send("Bx:2\r\n");
  Read(64);
  CloseProbe();
  serial_.CloseHandle(std::exchange(held_, NO_HANDLE));

  pollfd p{far_.fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 500), 0) << "the instrument received something";
}

// The other user is in the serial ports' group: only the exclusive hold
// keeps it out (root would pass TIOCEXCL; the lock keeps root out).
TEST_P(OnEachDriver, WhileHeldTheDeviceRefusesEveryOtherOpenEvenFromAnotherUser) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  EXPECT_EQ(OpenDevice(serial_, line_.name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial_.GetLastError(), ERROR_ACCESS_DENIED);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing::BecomeOtherUser()) ::_exit(10);
    PosixSerial other(GuestRoots());
    if (OpenDevice(other, line_.name) != INVALID_HANDLE_VALUE) ::_exit(11);
    if (other.GetLastError() != ERROR_ACCESS_DENIED) ::_exit(12);
    const int fd = ::open(line_.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) ::_exit(13);
    ::_exit(errno == EBUSY ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no other user; 11: it opened the port; 12: not ERROR_ACCESS_DENIED; "
         "13: its plain open succeeded; 14: that open failed otherwise than busy";
  serial_.CloseHandle(std::exchange(held_, NO_HANDLE));
}

TEST_P(OnEachDriver, HeldByAnotherUserTheDeviceRefusesThisOneUntilReleased) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (!testing::BecomeOtherUser()) ::_exit(10);
    PosixSerial other(GuestRoots());
    const HANDLE h = OpenDevice(other, line_.name);
    const char held = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) ::_exit(11);
    char go = 0;
    if (::read(release[0], &go, 1) != 1) ::_exit(12);
    if (h != INVALID_HANDLE_VALUE) other.CloseHandle(h);
    ::_exit(held == 'y' ? 0 : 13);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y') << "the other user could not open the port";
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial_.GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(ready[0]);
  ::close(release[1]);
  EXPECT_NE(Open(), INVALID_HANDLE_VALUE) << "released, the port opens: "
                                          << serial_.GetLastError();
}

// Only an adapter can be pulled: a UART stays, and a pty goes only when
// its master closes.
class OnTheUsbAdapter : public DriverFixture {
 protected:
  OnTheUsbAdapter() : DriverFixture(testing::kUsbLine) {}
  void TearDown() override {
    DriverFixture::TearDown();
    if (!fs::exists(line_.device)) {
      EXPECT_EQ(testing::AskHost("plug"), "");
      EXPECT_TRUE(testing::WaitForDevice(line_.device, true));
    }
  }
};

TEST_F(OnTheUsbAdapter, PulledItFailsEveryReadAtOnceAndPluggedBackItOpensAndReads) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  SetTimeouts(Timeouts(0, 0, 5000));
  Send("half a fra");
  ASSERT_TRUE(WaitForQueued(10));
  CloseProbe();

  ASSERT_EQ(testing::AskHost("unplug"), "");
  ASSERT_TRUE(testing::WaitForDevice(line_.device, false)) << "the adapter's device stayed";
  for (int i = 0; i < 3; ++i) {
    const ReadResult r = Read(64);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bytes, "");
    EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_LT(r.elapsed, 400ms) << "not at once";
  }
  EXPECT_TRUE(serial_.CloseHandle(std::exchange(held_, NO_HANDLE)));
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial_.GetLastError(), ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(testing::AskHost("plug"), "");
  ASSERT_TRUE(testing::WaitForDevice(line_.device, true)) << "the adapter did not come back";
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE) << serial_.GetLastError();
  serial_.PurgeComm(held_, PURGE_RXCLEAR);
  SetTimeouts(kInstrumentTimeouts);
  Send("Bx:back");
  std::string got;
  for (int attempt = 0; attempt < 20 && got.find("Bx:back") == std::string::npos; ++attempt)
    got += ReadAll(7);
  EXPECT_NE(got.find("Bx:back"), std::string::npos) << got;
}

// Discovery over the guest's real /sys and /dev: its four UARTs, the
// adapter, and not the placeholder ports that the 8250 driver registers
// beyond them.
TEST(RealPortList, ListsTheUartsAndTheAdapterAndLeavesThePlaceholdersOut) {
  ASSERT_TRUE(testing::WaitForDevice(testing::kUsbLine.device, true));
  ASSERT_TRUE(fs::exists("/sys/class/tty/ttyS4")) << "the guest has no placeholder ports";
  std::vector<std::string> names;
  for (const DosDevice& device : DeviceNamespace(GuestRoots()).List()) names.push_back(device.name);
  EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM33"}));

  PosixSerial serial(GuestRoots());
  char buffer[256] = {};
  const DWORD count = serial.QueryDosDeviceA(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, count), std::string("COM1\0COM2\0COM3\0COM4\0COM33\0\0", 27));
  const DWORD one = serial.QueryDosDeviceA("COM33", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, one), std::string("/dev/ttyUSB0\0\0", 14));

  // The adapter's product and maker, as its descriptors give them.
  EXPECT_EQ(serial.DescribeDosDevice("COM33"), "/dev/ttyUSB0 \u2014 QEMU USB SERIAL (QEMU)");
  EXPECT_EQ(serial.DescribeDosDevice("COM2"), "/dev/ttyS1");
}

}  // namespace
}  // namespace ranvel::platform
