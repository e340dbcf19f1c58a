// DCB to termios and back, on termios records alone: every character format
// Windows allows, and a terminal changed behind the handle's back.
#include "platform/posix/PosixLineState.h"

#include <gtest/gtest.h>

namespace ranvel::platform {
namespace {

// The base record runs at 38400, unlike the 9600 that Format asks for, so a rate that was never
// written shows up.
termios RawTermios() {
  termios t{};
  MakeRaw(t);
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

// The event character has no place in a termios, so it can only come back through the DCB handed
// to LineStateOf.
DCB Format(BYTE byteSize, BYTE parity, BYTE stopBits) {
  DCB dcb = FreshLineState();
  dcb.BaudRate = 9600;
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  dcb.EvtChar = 0x0D;
  return dcb;
}

TEST(PosixLineState, EveryFormatWindowsAllowsComesBackUnchanged) {
  for (BYTE size = 5; size <= 8; ++size) {
    for (BYTE parity = NOPARITY; parity <= SPACEPARITY; ++parity) {
      for (BYTE stop : {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS}) {
        // One stop bit goes with every size. Otherwise 1.5 needs five data bits and 2 needs more
        // than five: 5 with 1.5 gives true == true and is allowed, 8 with 1.5 gives true == false
        // and is refused.
        const bool allowed = stop == ONESTOPBIT || (stop == ONE5STOPBITS) == (size == 5);
        // The casts print numbers; a BYTE would be streamed as a character.
        SCOPED_TRACE(::testing::Message()
                     << int(size) << " bits, parity " << int(parity) << ", stop " << int(stop));
        const DCB dcb = Format(size, parity, stop);
        const auto t = ApplyLineState(RawTermios(), dcb);
        ASSERT_EQ(t.has_value(), allowed);
        if (t) {
          // CSTOPB stands for both 1.5 and 2 stop bits, so the flag alone cannot tell which one to
          // give back.
          EXPECT_EQ(LineStateOf(*t, dcb), dcb);
        }
      }
    }
  }
}

TEST(PosixLineState, SetsTheTerminalsFormatFlags) {
  struct Case {
    DCB dcb;
    tcflag_t flags;
  };
  // With CMSPAR set, PARODD selects mark parity and its absence space parity.
  const Case cases[] = {
      {Format(8, NOPARITY, ONESTOPBIT), CS8},
      {Format(7, EVENPARITY, ONESTOPBIT), CS7 | PARENB},
      {Format(7, ODDPARITY, TWOSTOPBITS), CS7 | PARENB | PARODD | CSTOPB},
      {Format(8, MARKPARITY, ONESTOPBIT), CS8 | PARENB | CMSPAR | PARODD},
      {Format(6, SPACEPARITY, ONESTOPBIT), CS6 | PARENB | CMSPAR},
      {Format(5, NOPARITY, ONE5STOPBITS), CS5 | CSTOPB},
  };
  for (const Case& c : cases) {
    const auto t = ApplyLineState(RawTermios(), c.dcb);
    ASSERT_TRUE(t);
    // No case expects CRTSCTS; it is in the mask so that hardware flow control switched on by
    // mistake fails the test.
    EXPECT_EQ(t->c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.flags);
    EXPECT_EQ(cfgetospeed(&*t), speed_t(B9600));
    // CREAD lets the receiver run, and CLOCAL keeps the modem status lines from blocking the port.
    EXPECT_EQ(t->c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  }
}

TEST(PosixLineState, ReportsWhatWasChangedBehindTheHandlesBack) {
  const DCB kept = Format(8, NOPARITY, ONESTOPBIT);
  // The plain dereference relies on 8N1 being a format that ApplyLineState accepts.
  termios t = *ApplyLineState(RawTermios(), kept);
  // Only the termios changes from here. The kept DCB still says 9600 without flow control, so the
  // new values below must be read from the terminal.
  cfsetospeed(&t, B115200);
  t.c_cflag |= CRTSCTS;
  t.c_iflag |= IXON;
  const DCB now = LineStateOf(t, kept);
  EXPECT_EQ(now.BaudRate, 115200u);
  EXPECT_EQ(now.fOutxCtsFlow, 1u);
  EXPECT_EQ(now.fRtsControl, RTS_CONTROL_HANDSHAKE);
  EXPECT_EQ(now.fOutX, 1u);
  EXPECT_EQ(now.EvtChar, 0x0D);

  DCB handshake = kept;
  handshake.fRtsControl = RTS_CONTROL_HANDSHAKE;
  termios off = *ApplyLineState(RawTermios(), handshake);
  // The opposite direction: the kept DCB asks for handshake but the terminal has lost it. The
  // terminal wins, and RTS is reported as plainly enabled.
  off.c_cflag &= ~tcflag_t(CRTSCTS);
  EXPECT_EQ(LineStateOf(off, handshake).fRtsControl, RTS_CONTROL_ENABLE);
}

}  // namespace
}  // namespace ranvel::platform
