// The POSIX serial layer on real pseudo-terminals: the master plays the
// instrument, the slave is the serial device opened by its run-time name.
#include "platform/posix/PosixSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/posix/ClockedLine.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/support/EndsWithin.h"

namespace ranvel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::kInstrumentTimeouts;
using testing::OpenDevice;
using testing::ReadResult;
using testing::Timeouts;

class PosixSerialTest : public ::testing::Test {
 protected:
  PosixSerialTest() : roots(testing::EmptyRoots(folder.path())), serial(roots) {
    fs::create_symlink(pty.slavePath, roots.runtime / "COM200");
  }

  HANDLE Open() { return OpenDevice(serial, "COM200"); }

  // The instrument's format, 8N1, at `rate`.
  void SetRate(HANDLE h, DWORD rate) {
    DCB dcb;
    ASSERT_TRUE(serial.GetCommState(h, &dcb));
    dcb.BaudRate = rate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(serial.SetCommState(h, &dcb));
  }

  void SetTimeouts(HANDLE h, COMMTIMEOUTS t) { ASSERT_TRUE(serial.SetCommTimeouts(h, &t)); }

  // One byte of 10 bits at 9600 baud on a line whose clock runs a hair
  // fast: a byte is there as soon as its line time at the nominal rate has
  // passed.
  static constexpr auto kByteTime = std::chrono::microseconds(1040);

  // The test device opened through `paced`, a layer on a line's own clock,
  // at 9600 baud with the instrument's time-outs (420 ms for 64 bytes).
  HANDLE OpenPaced(PosixSerial& paced) {
    const HANDLE h = OpenDevice(paced, "COM200");
    if (h == INVALID_HANDLE_VALUE) return h;
    DCB dcb;
    EXPECT_TRUE(paced.GetCommState(h, &dcb));
    dcb.BaudRate = 9600;
    EXPECT_TRUE(paced.SetCommState(h, &dcb));
    COMMTIMEOUTS t = kInstrumentTimeouts;
    EXPECT_TRUE(paced.SetCommTimeouts(h, &t));
    return h;
  }

  // `count` bytes that differ one from the next: '0', '1', ...
  static std::string Counted(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>('0' + i);
    return bytes;
  }

  static std::string ReadPaced(PosixSerial& paced, HANDLE h, DWORD size) {
    return testing::EndsWithin(std::chrono::seconds(8), "a read", [&] {
      std::string buffer(size, '\0');
      DWORD got = 0;
      EXPECT_TRUE(paced.ReadFile(h, buffer.data(), size, &got, nullptr));
      return buffer.substr(0, got);
    });
  }

  // Every read of the layer ends within its wait limit; one that does not
  // fails the test within seconds.
  ReadResult Read(HANDLE h, DWORD size) {
    return testing::EndsWithin(8s, "a read", [&] { return ReadOnThisThread(h, size); });
  }

  ReadResult ReadOnThisThread(HANDLE h, DWORD size) { return testing::ReadFrom(serial, h, size); }

  testing::TempFolder folder;
  testing::Pty pty;
  DeviceRoots roots;
  PosixSerial serial;
};

TEST_F(PosixSerialTest, OpensTheDeviceByItsNameWithAHandleThatIsNeitherNoneNorInvalid) {
  const HANDLE h = Open();
  EXPECT_NE(h, NO_HANDLE);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(serial.CloseHandle(h));
}

TEST_F(PosixSerialTest, RefusesEveryOtherOpenWhileHeldAndOpensAgainAfterClose) {
  const HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  serial.SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial.GetLastError(), ERROR_ACCESS_DENIED);

  PosixSerial another(roots);
  EXPECT_EQ(OpenDevice(another, "COM200"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(another.GetLastError(), ERROR_ACCESS_DENIED);

  // Another program that takes the lock as we do (root passes TIOCEXCL, so
  // the lock is what keeps it out here).
  const int fd = ::open(pty.slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  } else {
    EXPECT_EQ(errno, EBUSY);  // TIOCEXCL for users other than root
  }

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixSerial inChild(roots);
    const bool refused = OpenDevice(inChild, "COM200") == INVALID_HANDLE_VALUE &&
                         inChild.GetLastError() == ERROR_ACCESS_DENIED;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the port";

  ASSERT_TRUE(serial.CloseHandle(h));
  const HANDLE again = Open();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  serial.CloseHandle(again);
}

TEST_F(PosixSerialTest, HoldsTheTerminalExclusiveOnlyWhileOpen) {
  const HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  serial.CloseHandle(h);
  ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "left exclusive, the pty stays busy for other users";
}

TEST_F(PosixSerialTest, PutsTheLineIntoRawModeAndRestoresItOnClose) {
  termios before = pty.SlaveTermios();
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_iflag |= ICRNL;
  before.c_oflag |= OPOST;
  ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &before), 0);
  before = pty.SlaveTermios();

  const HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const termios raw = pty.SlaveTermios();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));

  serial.CloseHandle(h);
  const termios after = pty.SlaveTermios();
  EXPECT_EQ(after.c_lflag, before.c_lflag & ~tcflag_t(ECHO | ECHONL)) << "all but the echo";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// A line found with echo on must not echo what the instrument sends once
// the program lets go of it: that would be writing to the instrument.
TEST_F(PosixSerialTest, ClosingLeavesTheLineSendingNothingBackToTheInstrument) {
  termios cooked = pty.SlaveTermios();
  cooked.c_lflag |= ICANON | ECHO | ECHONL;
  ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &cooked), 0);
  const HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  serial.CloseHandle(h);

  pty.Send("Bx:1.0\n");  // the test's own descriptor keeps the device open
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 300), 0) << "the line echoed to the instrument";
  EXPECT_NE(pty.SlaveTermios().c_lflag & ICANON, 0u) << "the rest is restored";
}

TEST_F(PosixSerialTest, AppliesTheInstrumentsLineSettingsAndReportsThemBack) {
  const HANDLE h = Open();
  DCB dcb;
  ASSERT_TRUE(serial.GetCommState(h, &dcb));
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.EvtChar = 0x0D;
  ASSERT_TRUE(serial.SetCommState(h, &dcb));

  DCB back;
  ASSERT_TRUE(serial.GetCommState(h, &back));
  EXPECT_EQ(back, dcb);

  const termios t = pty.SlaveTermios();
  EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
}

// Line settings that a pty takes; each must come back as it was set, with
// the fields termios has no room for.
struct LineCase {
  DWORD rate;
  BYTE byteSize, parity, stopBits;
  bool ctsFlow, outX, inX;
  DWORD rtsControl;
};

class LineRoundTrip : public PosixSerialTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRoundTrip, ComesBackUnchanged) {
  const LineCase& c = GetParam();
  const HANDLE h = Open();
  DCB dcb;
  ASSERT_TRUE(serial.GetCommState(h, &dcb));
  dcb.BaudRate = c.rate;
  dcb.ByteSize = c.byteSize;
  dcb.Parity = c.parity;
  dcb.StopBits = c.stopBits;
  dcb.fOutxCtsFlow = c.ctsFlow;
  dcb.fRtsControl = c.rtsControl;
  dcb.fOutX = c.outX;
  dcb.fInX = c.inX;
  dcb.XonChar = 0x01;
  dcb.XoffChar = 0x02;
  dcb.EvtChar = 0x0D;
  dcb.ErrorChar = '?';
  dcb.EofChar = 0x1A;
  dcb.XonLim = 100;
  dcb.XoffLim = 200;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fOutxDsrFlow = 1;
  dcb.fDsrSensitivity = 1;
  dcb.fTXContinueOnXoff = 1;
  dcb.fErrorChar = 1;
  dcb.fNull = 1;
  dcb.fAbortOnError = 1;
  dcb.fParity = 1;
  ASSERT_TRUE(serial.SetCommState(h, &dcb)) << serial.GetLastError();
  DCB back;
  ASSERT_TRUE(serial.GetCommState(h, &back));
  EXPECT_EQ(back, dcb);
}

// A pty carries 8 data bits without parity only (the kernel forces them);
// the other formats are covered on termios alone.
INSTANTIATE_TEST_SUITE_P(
    Settings, LineRoundTrip,
    ::testing::Values(
        LineCase{9600, 8, NOPARITY, ONESTOPBIT, false, false, false, RTS_CONTROL_ENABLE},
        LineCase{50, 8, NOPARITY, TWOSTOPBITS, false, false, false, RTS_CONTROL_DISABLE},
        LineCase{115200, 8, NOPARITY, TWOSTOPBITS, true, false, false, RTS_CONTROL_ENABLE},
        LineCase{4000000, 8, NOPARITY, ONESTOPBIT, false, true, true, RTS_CONTROL_HANDSHAKE},
        LineCase{1200, 8, NOPARITY, ONESTOPBIT, false, true, false, RTS_CONTROL_TOGGLE},
        LineCase{921600, 8, NOPARITY, ONESTOPBIT, true, false, true, RTS_CONTROL_HANDSHAKE}));

TEST_F(PosixSerialTest, ADcbTheLineCannotTakeFailsAndChangesNothing) {
  const HANDLE h = Open();
  DCB good;
  ASSERT_TRUE(serial.GetCommState(h, &good));
  good.BaudRate = 19200;
  good.EvtChar = 0x0D;
  ASSERT_TRUE(serial.SetCommState(h, &good));
  const termios before = pty.SlaveTermios();

  struct Bad {
    const char* what;
    void (*spoil)(DCB&);
  };
  const Bad bad[] = {
      {"rate 12345", [](DCB& d) { d.BaudRate = 12345; }},
      {"rate 0", [](DCB& d) { d.BaudRate = 0; }},
      {"4 data bits", [](DCB& d) { d.ByteSize = 4; }},
      {"9 data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"parity 7", [](DCB& d) { d.Parity = 7; }},
      {"stop bits 3", [](DCB& d) { d.StopBits = 3; }},
      {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
      {"2 stop bits with 5 data bits",
       [](DCB& d) {
         d.ByteSize = 5;
         d.StopBits = TWOSTOPBITS;
       }},
      {"7 data bits, which a pty cannot carry", [](DCB& d) { d.ByteSize = 7; }},
      // Taken in part: the pty changes the rate and forces 8 bits.
      {"7 data bits with a new rate",
       [](DCB& d) {
         d.ByteSize = 7;
         d.BaudRate = 38400;
       }},
      {"XON equal to XOFF",
       [](DCB& d) {
         d.fOutX = 1;
         d.XonChar = d.XoffChar = 0x11;
       }},
      {"XON equal to XOFF, input flow only",
       [](DCB& d) {
         d.fInX = 1;
         d.XonChar = d.XoffChar = 0x11;
       }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    DCB dcb = good;
    dcb.EvtChar = 'x';  // must not be kept either
    b.spoil(dcb);
    serial.SetLastError(0);
    EXPECT_FALSE(serial.SetCommState(h, &dcb));
    EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
    DCB now;
    ASSERT_TRUE(serial.GetCommState(h, &now));
    EXPECT_EQ(now, good);
    const termios after = pty.SlaveTermios();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

TEST_F(PosixSerialTest, KeepsTheTimeoutsOfEachHandleStartingFromZero) {
  const HANDLE h = Open();
  COMMTIMEOUTS t;
  t.ReadIntervalTimeout = 1;
  ASSERT_TRUE(serial.GetCommTimeouts(h, &t));
  EXPECT_EQ(t, COMMTIMEOUTS{});

  COMMTIMEOUTS set = kInstrumentTimeouts;
  set.WriteTotalTimeoutMultiplier = 7;
  set.WriteTotalTimeoutConstant = 8;
  ASSERT_TRUE(serial.SetCommTimeouts(h, &set));
  ASSERT_TRUE(serial.GetCommTimeouts(h, &t));
  EXPECT_EQ(t, set);

  COMMTIMEOUTS never = Timeouts(MAXDWORD, MAXDWORD, MAXDWORD);
  EXPECT_FALSE(serial.SetCommTimeouts(h, &never));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PosixSerialTest, SetupCommTakesSensibleQueueSizes) {
  const HANDLE h = Open();
  EXPECT_TRUE(serial.SetupComm(h, 64, 64));
  EXPECT_FALSE(serial.SetupComm(h, 0, 64));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(serial.SetupComm(h, 64, MAXDWORD));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(serial.SetupComm(h, 64, 0));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(serial.SetupComm(h, MAXDWORD, 64));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PosixSerialTest, EveryByteValueArrivesUnchanged) {
  const HANDLE h = Open();
  SetTimeouts(h, kInstrumentTimeouts);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  pty.Send(all);

  std::string got;
  for (int attempt = 0; attempt < 20 && got.size() < all.size(); ++attempt) {
    const ReadResult r = Read(h, static_cast<DWORD>(all.size() - got.size()));
    ASSERT_TRUE(r.ok) << r.error;
    got += r.bytes;
  }
  EXPECT_EQ(got, all);
}

TEST_F(PosixSerialTest, ReadsWhatHasComeWithinTheInstrumentsTimeouts) {
  const HANDLE h = Open();
  SetTimeouts(h, kInstrumentTimeouts);
  pty.Send("Bx:1.0 By:2.0");
  ASSERT_TRUE(pty.WaitForQueued(13));
  const ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "Bx:1.0 By:2.0");
}

TEST_F(PosixSerialTest, ASilentLineEndsTheInstrumentsReadAfterItsTotalTimeout) {
  const HANDLE h = Open();
  SetTimeouts(h, kInstrumentTimeouts);  // 5 x 64 + 100 = 420 ms
  const ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "");
  EXPECT_GE(r.elapsed, 300ms);
  EXPECT_LT(r.elapsed, 3000ms);
}

// All-zero time-outs mean "wait for every byte" on Windows and long ones
// wait long; here each read still ends.
TEST_F(PosixSerialTest, NoReadOutlastsTheWaitLimitWhateverTheTimeouts) {
  const HANDLE h = Open();
  for (const COMMTIMEOUTS& t :
       {COMMTIMEOUTS{}, Timeouts(0, 0, 60000), Timeouts(0, 1000, 0), Timeouts(60000, 0, 0)}) {
    SCOPED_TRACE(::testing::Message()
                 << t.ReadIntervalTimeout << "," << t.ReadTotalTimeoutMultiplier << ","
                 << t.ReadTotalTimeoutConstant);
    SetTimeouts(h, t);
    pty.Send("B");
    const ReadResult r = Read(h, 64);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, "B");
    EXPECT_GE(r.elapsed, 300ms);
    EXPECT_LT(r.elapsed, 3000ms);
  }
}

// The cases below end well before the 500 ms wait limit would end them.
constexpr auto kAtOnce = 400ms;

// When a read ends and what it brings, by the Windows meaning of the
// time-outs within the 500 ms wait limit, seen from outside: a read never
// ends before its time is up, and the bound after it is generous.
struct ReadEndCase {
  const char* what;
  COMMTIMEOUTS timeouts;
  DWORD asked;
  std::string queued;  // on the line before the read starts; nothing comes later
  std::string bytes;
  std::chrono::milliseconds notBefore;
  std::chrono::milliseconds before;
};

TEST_F(PosixSerialTest, AReadEndsWhenItsTimeoutsSay) {
  const ReadEndCase cases[] = {
      {"the instrument's, silent: 5 x 64 + 100", kInstrumentTimeouts, 64, "", "", 420ms, 3000ms},
      {"the multiplier counts the bytes asked", Timeouts(0, 7, 0), 4, "", "", 28ms, kAtOnce},
      {"never set: the wait limit", Timeouts(0, 0, 0), 64, "", "", 500ms, 3000ms},
      {"a long total: the wait limit", Timeouts(0, 0, 60000), 64, "", "", 500ms, 3000ms},
      {"the interval waits for a first byte", Timeouts(20, 0, 0), 64, "", "", 500ms, 3000ms},
      {"the interval after the bytes", Timeouts(20, 0, 0), 64, "abc", "abc", 20ms, kAtOnce},
      {"all the bytes asked end it", Timeouts(0, 0, 5000), 3, "abcdef", "abc", 0ms, kAtOnce},
      {"MAXDWORD interval, no totals: at once", Timeouts(MAXDWORD, 0, 0), 64, "", "", 0ms, kAtOnce},
      {"MAXDWORD interval and multiplier: the first bytes", Timeouts(MAXDWORD, MAXDWORD, 5000), 64,
       "abc", "abc", 0ms, kAtOnce},
      {"... or the constant", Timeouts(MAXDWORD, MAXDWORD, 200), 64, "", "", 200ms, 3000ms},
      {"MAXDWORD interval with a total: the total", Timeouts(MAXDWORD, 0, 100), 64, "ab", "ab",
       100ms, kAtOnce},
  };
  const HANDLE h = Open();
  SetRate(h, 9600);
  for (const ReadEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(serial.PurgeComm(h, PURGE_RXCLEAR));
    SetTimeouts(h, c.timeouts);
    pty.Send(c.queued);
    ASSERT_TRUE(pty.WaitForQueued(static_cast<int>(c.queued.size())));
    const ReadResult r = Read(h, c.asked);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_GE(r.elapsed, c.notBefore - 1ms) << r.elapsed.count() << " ms";
    EXPECT_LT(r.elapsed, c.before) << r.elapsed.count() << " ms";
  }
  serial.CloseHandle(h);
}

TEST_F(PosixSerialTest, IntervalMaxdwordWithoutTotalsReturnsAtOnceWithWhatIsThere) {
  const HANDLE h = Open();
  SetTimeouts(h, Timeouts(MAXDWORD, 0, 0));
  ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "");
  EXPECT_LT(r.elapsed, kAtOnce);

  pty.Send("abc");
  ASSERT_TRUE(pty.WaitForQueued(3));
  r = Read(h, 64);
  EXPECT_EQ(r.bytes, "abc");
  EXPECT_LT(r.elapsed, kAtOnce);
}

TEST_F(PosixSerialTest, IntervalAndMultiplierMaxdwordReturnOnTheFirstBytesElseAfterTheConstant) {
  const HANDLE h = Open();
  SetTimeouts(h, Timeouts(MAXDWORD, MAXDWORD, 200));
  ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "");
  EXPECT_GE(r.elapsed, 100ms);
  EXPECT_LT(r.elapsed, 3000ms);

  SetTimeouts(h, Timeouts(MAXDWORD, MAXDWORD, 5000));
  pty.Send("abc");
  ASSERT_TRUE(pty.WaitForQueued(3));
  r = Read(h, 64);
  EXPECT_EQ(r.bytes, "abc");
  EXPECT_LT(r.elapsed, kAtOnce);

  std::thread instrument([&] {
    std::this_thread::sleep_for(50ms);
    pty.Send("xy");
  });
  r = Read(h, 64);
  instrument.join();
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.bytes.empty());
  EXPECT_LT(r.elapsed, kAtOnce);
}

TEST_F(PosixSerialTest, TheIntervalEndsAReadOnceBytesHaveComeAndStopped) {
  const HANDLE h = Open();
  SetTimeouts(h, Timeouts(20, 0, 0));
  pty.Send("abc");
  ASSERT_TRUE(pty.WaitForQueued(3));
  const ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "abc");
  EXPECT_LT(r.elapsed, kAtOnce);
}

// A read waits out most of the line time of the bytes still wanted instead
// of waking for each one; it must still hand over every byte asked for as
// soon as the last has come, however they are spread.
TEST_F(PosixSerialTest, AReadOfBytesAtLineSpeedReturnsThemAllOnceTheLastHasCome) {
  struct Case {
    const char* what;
    std::size_t pauseAfter;  // bytes sent before the pause
    std::chrono::milliseconds pause;
  };
  const Case cases[] = {
      {"one after another", 64, 0ms},
      {"a frame, a pause, the next frame", 40, 100ms},
      {"one byte, a pause, the rest", 1, 100ms},
  };
  const std::string all = Counted(64);
  const HANDLE h = Open();
  SetRate(h, 9600);
  SetTimeouts(h, kInstrumentTimeouts);  // 420 ms for 64 bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread instrument([&] {
      constexpr auto kByteTime = 1042us;  // 10 bits at 9600 baud
      const auto start = Clock::now();
      for (std::size_t i = 0; i < all.size(); ++i) {
        std::this_thread::sleep_until(start + i * kByteTime + (i < c.pauseAfter ? 0ms : c.pause));
        pty.Send(all.substr(i, 1));
      }
    });
    const ReadResult r = Read(h, 64);
    instrument.join();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, all);
    EXPECT_LT(r.elapsed, kAtOnce);
  }
}

// How often a read of 64 bytes wakes while they come at line speed, counted
// on the line's own clock: once bytes flow, it sleeps out the line time of
// those still wanted, and once the line has paused it waits for the next
// byte rather than sleeping on, so it wakes a few times, not once per byte,
// and still ends the moment the last byte has come.
TEST_F(PosixSerialTest, AReadOfBytesAtLineSpeedWakesAFewTimesNotOncePerByte) {
  struct Case {
    const char* what;
    std::size_t pauseAfter;  // bytes sent before the pause; 0: none
    std::chrono::milliseconds pause;
    int mostWakeUps;
  };
  const Case cases[] = {
      // The first byte, the line time of all but the last, the last.
      {"one after another", 0, 0ms, 3},
      // ... and the first byte after the pause, and the line time of the rest.
      {"a frame, a pause, the next frame", 40, 100ms, 5},
  };
  const std::string all = Counted(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ClockedLine line(pty, all, kByteTime, c.pauseAfter, c.pause);
    PosixSerial paced(roots, line);
    const HANDLE h = OpenPaced(paced);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    EXPECT_EQ(ReadPaced(paced, h, 64), all);
    EXPECT_LE(line.waits(), c.mostWakeUps) << "woke " << line.waits() << " times for 64 bytes";
    EXPECT_EQ(line.elapsed(), line.lastArrival()) << "ended later than the last byte";
    paced.CloseHandle(h);
  }
}

// A read that starts as the one before it took its last byte finds the line
// still carrying the frame: it lets the line carry what it wants at once,
// without first waking for the next byte.
TEST_F(PosixSerialTest, AReadRightAfterAnotherLetsTheLineCarryItsBytesAtOnce) {
  const std::string all = Counted(64);
  testing::ClockedLine line(pty, all, kByteTime);
  PosixSerial paced(roots, line);
  const HANDLE h = OpenPaced(paced);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  EXPECT_EQ(ReadPaced(paced, h, 32), all.substr(0, 32));
  const int before = line.waits();
  EXPECT_EQ(ReadPaced(paced, h, 32), all.substr(32));
  // The line time of all but the last, the last.
  EXPECT_LE(line.waits() - before, 2) << "woke " << line.waits() - before << " times";
  EXPECT_EQ(line.elapsed(), line.lastArrival()) << "ended later than the last byte";
  paced.CloseHandle(h);
}

// ... but one that ends with its first bytes still ends the moment the
// next byte has come.
TEST_F(PosixSerialTest, AReadOnTheFirstBytesRightAfterAnotherEndsWithTheNextByte) {
  const std::string all = Counted(33);
  testing::ClockedLine line(pty, all, kByteTime);
  PosixSerial paced(roots, line);
  const HANDLE h = OpenPaced(paced);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  EXPECT_EQ(ReadPaced(paced, h, 32), all.substr(0, 32));
  COMMTIMEOUTS onFirstBytes = Timeouts(MAXDWORD, MAXDWORD, 5000);
  ASSERT_TRUE(paced.SetCommTimeouts(h, &onFirstBytes));
  EXPECT_EQ(ReadPaced(paced, h, 64), all.substr(32));
  EXPECT_EQ(line.elapsed(), line.lastArrival()) << "ended later than the byte";
  paced.CloseHandle(h);
}

// At a slow rate the line time of the bytes still wanted is long; the wait
// for them still ends with the read's interval and at once on an unplug.
TEST_F(PosixSerialTest, AtASlowRateTheIntervalStillEndsAReadThatHasBytes) {
  const HANDLE h = Open();
  SetRate(h, 300);  // 61 more bytes: 2 s of line time
  SetTimeouts(h, Timeouts(20, 0, 0));
  pty.Send("abc");
  ASSERT_TRUE(pty.WaitForQueued(3));
  const ReadResult r = Read(h, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "abc");
  EXPECT_LT(r.elapsed, kAtOnce);
}

TEST_F(PosixSerialTest, AtASlowRateAReadThatHasBytesFailsAtOnceWhenTheDeviceGoes) {
  const HANDLE h = Open();
  SetRate(h, 300);
  SetTimeouts(h, Timeouts(0, 0, 5000));
  pty.Send("Bx:");
  ASSERT_TRUE(pty.WaitForQueued(3));
  std::thread unplug([&] {
    std::this_thread::sleep_for(50ms);
    pty.CloseMaster();
  });
  const ReadResult r = Read(h, 64);
  unplug.join();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_LT(r.elapsed, kAtOnce);
}

std::atomic<int> handledSignals{0};

extern "C" void CountSignal(int) { handledSignals.fetch_add(1, std::memory_order_relaxed); }

// ppoll is never restarted after a handler, SA_RESTART or not: a signal the
// program handles (a timer of a library, a child's end) must neither fail
// the read nor end it early. The signals go to the thread inside the read:
// in the program that is the one thread, which takes every signal.
TEST_F(PosixSerialTest, AHandledSignalDuringTheWaitNeitherFailsNorShortensTheRead) {
  static_assert(std::atomic<int>::is_always_lock_free, "counted in a signal handler");
  const HANDLE h = Open();
  SetRate(h, 9600);
  SetTimeouts(h, kInstrumentTimeouts);  // 420 ms for 64 bytes
  for (const int flags : {0, SA_RESTART}) {
    SCOPED_TRACE(flags == 0 ? "without SA_RESTART" : "with SA_RESTART");
    struct sigaction action {
    }, previous{};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    handledSignals = 0;

    // Bytes that came before: the read then waits for the rest until its
    // time-out, woken by the signals again and again.
    ASSERT_TRUE(serial.PurgeComm(h, PURGE_RXCLEAR));
    pty.Send("Bx:");
    ASSERT_TRUE(pty.WaitForQueued(3));
    const ReadResult r = testing::EndsWithin(8s, "a read", [&] {
      const pthread_t reader = ::pthread_self();
      std::atomic<bool> reading{true};
      std::thread signals([&] {
        for (int i = 0; reading && i < 200; ++i) {
          std::this_thread::sleep_for(10ms);
          if (reading) ::pthread_kill(reader, SIGUSR1);
        }
      });
      const ReadResult result = ReadOnThisThread(h, 64);
      reading = false;
      signals.join();
      return result;
    });
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_GT(handledSignals.load(), 0) << "no signal reached the read";
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, "Bx:");
    EXPECT_GE(r.elapsed, 400ms) << "ended before its time-out";
  }
}

TEST_F(PosixSerialTest, PurgeDiscardsWhatCameBeforeIt) {
  const HANDLE h = Open();
  pty.Send("stale bytes");
  ASSERT_TRUE(pty.WaitForQueued(11));
  ASSERT_TRUE(serial.PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  EXPECT_EQ(pty.Queued(), 0);
  SetTimeouts(h, Timeouts(MAXDWORD, 0, 0));
  EXPECT_EQ(Read(h, 64).bytes, "");

  EXPECT_FALSE(serial.PurgeComm(h, 0x10));
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
}

// A pulled cable must end the read at once, not after the time-out, and
// must not leave the caller spinning on a dead descriptor.
TEST_F(PosixSerialTest, AReadFailsAtOnceWhenTheDeviceHasGone) {
  const HANDLE h = Open();
  SetTimeouts(h, Timeouts(0, 0, 5000));
  pty.Send("half a fra");
  ASSERT_TRUE(pty.WaitForQueued(10));
  pty.CloseMaster();
  for (int i = 0; i < 3; ++i) {
    const ReadResult r = Read(h, 64);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bytes, "");
    EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_LT(r.elapsed, kAtOnce);
  }
  EXPECT_TRUE(serial.CloseHandle(h));
}

TEST_F(PosixSerialTest, AReadWaitingOnTheLineFailsWhenTheDeviceGoes) {
  const HANDLE h = Open();
  SetTimeouts(h, Timeouts(0, 0, 5000));
  std::thread unplug([&] {
    std::this_thread::sleep_for(50ms);
    pty.CloseMaster();
  });
  const ReadResult r = Read(h, 64);
  unplug.join();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_LT(r.elapsed, kAtOnce);
}

TEST_F(PosixSerialTest, AWholeSessionNeverSendsAByteToTheInstrument) {
  const HANDLE h = Open();
  DCB dcb;
  serial.GetCommState(h, &dcb);
  dcb.BaudRate = 9600;
  dcb.EvtChar = 0x0D;
  serial.SetCommState(h, &dcb);
  serial.SetupComm(h, 64, 64);
  SetTimeouts(h, Timeouts(65535, 5, 10));
  pty.Send("Bx:1\r\n");
  serial.PurgeComm(h, 0x0F);
  pty.Send("Bx:2\r\n");
  Read(h, 64);
  serial.CloseHandle(h);

  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 200), 0) << "the instrument received something";
}

TEST_F(PosixSerialTest, OpensOnlyExistingDeviceNamesForReading) {
  struct Case {
    std::string path;
    DWORD access, flags, error;
    DWORD creation = OPEN_EXISTING;
  };
  constexpr DWORD kCreateAlways = 2;
  const Case cases[] = {
      {"\\\\.\\", GENERIC_READ, 0, ERROR_INVALID_NAME},
      {"\\\\.\\../names/COM200", GENERIC_READ, 0, ERROR_INVALID_NAME},
      {"\\\\.\\COM 200", GENERIC_READ, 0, ERROR_INVALID_NAME},
      {"COM200", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
      {pty.slavePath.string(), GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
      {"\\\\.\\COM1", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
      {"\\\\.\\COM2000", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
      {"\\\\.\\COM200", GENERIC_READ | GENERIC_WRITE, 0, ERROR_ACCESS_DENIED},
      {"\\\\.\\COM200", GENERIC_READ, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
      {"\\\\.\\COM200", 0, 0, ERROR_ACCESS_DENIED},
      {"\\\\.\\COM200", GENERIC_READ, 0, ERROR_INVALID_PARAMETER, kCreateAlways},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    serial.SetLastError(0);
    EXPECT_EQ(serial.CreateFileA(c.path.c_str(), c.access, 0, nullptr, c.creation,
                                 FILE_ATTRIBUTE_NORMAL | c.flags, NO_HANDLE),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(serial.GetLastError(), c.error);
  }
  EXPECT_EQ(serial.CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NO_HANDLE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PosixSerialTest, UnknownHandlesAreRefused) {
  const HANDLE closed = Open();
  serial.CloseHandle(closed);
  for (const HANDLE h : {NO_HANDLE, INVALID_HANDLE_VALUE, closed, HANDLE{4711}}) {
    SCOPED_TRACE(h);
    DCB dcb;
    COMMTIMEOUTS t;
    char buffer[8];
    DWORD got = 99;
    serial.SetLastError(0);
    EXPECT_FALSE(serial.GetCommState(h, &dcb));
    EXPECT_FALSE(serial.SetCommState(h, &dcb));
    EXPECT_FALSE(serial.SetupComm(h, 64, 64));
    EXPECT_FALSE(serial.GetCommTimeouts(h, &t));
    EXPECT_FALSE(serial.SetCommTimeouts(h, &t));
    EXPECT_FALSE(serial.PurgeComm(h, 0x0F));
    EXPECT_FALSE(serial.ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(serial.CloseHandle(h));
    EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(PosixSerialTest, OverlappedReadsAreRefused) {
  const HANDLE h = Open();
  char buffer[8];
  DWORD got = 99;
  char overlapped[32] = {};
  EXPECT_FALSE(serial.ReadFile(h, buffer, sizeof buffer, &got, overlapped));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(serial.GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace ranvel::platform
