/*
 * Translates between a DCB and a termios through pairs of small lookups, one for each direction.
 * ApplyLineState checks the whole DCB first and then changes a copy of the termios, so the other
 * terminal settings carry over. LineStateOf goes the other way, laying what the terminal reports
 * over the DCB that the handle keeps. SameLineState compares what ApplyLineState sets, which lets
 * a caller find out whether the driver really took it. The flag masks are shared by setting and
 * comparing, so the two must change together.
 */
#include "platform/posix/PosixLineState.h"

namespace ranvel::platform {

namespace {

// One table serves both directions: SpeedOf searches it by number, RateOf by termios constant.
struct Rate {
  DWORD rate;
  speed_t speed;
};

// The rates Linux has a speed for, by their DCB value.
constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},
#ifdef B460800
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
};

// Only exact matches count: 115200 gives B115200, while 115000 gives nothing and makes
// ApplyLineState refuse the DCB.
std::optional<speed_t> SpeedOf(DWORD rate) {
  for (const auto& [r, speed] : kRates)
    if (r == rate) return speed;
  return std::nullopt;
}

// Zero means a speed outside the table. CharacterTime turns that into a zero character time, and
// the read then waits for each byte.
DWORD RateOf(speed_t speed) {
  for (const auto& [rate, s] : kRates)
    if (s == speed) return rate;
  return 0;
}

#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
// With no bit for it, the masks lose nothing, ParityFlags refuses mark and space, and ParityOf
// never reports them.
constexpr tcflag_t kStickParity = 0;
#endif

// ApplyLineState clears these bits before it sets new ones; a format bit missing here would
// survive from the old state and escape SameLineState.
constexpr tcflag_t kFormatFlags = CSIZE | PARENB | PARODD | kStickParity | CSTOPB | CRTSCTS;
constexpr tcflag_t kSoftwareFlowFlags = IXON | IXOFF;

std::optional<tcflag_t> SizeFlag(BYTE byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

// Mark and space are the stick bit with and without PARODD; ParityOf reads them back by the same
// rule.
std::optional<tcflag_t> ParityFlags(BYTE parity) {
  switch (parity) {
    case NOPARITY: return 0;
    case ODDPARITY: return PARENB | PARODD;
    case EVENPARITY: return PARENB;
    case MARKPARITY:
      if (kStickParity == 0) return std::nullopt;
      return PARENB | kStickParity | PARODD;
    case SPACEPARITY:
      if (kStickParity == 0) return std::nullopt;
      return PARENB | kStickParity;
    default: return std::nullopt;
  }
}

// As Windows has it: one and a half stop bits only with five data bits, two
// only with more.
std::optional<tcflag_t> StopFlag(BYTE stopBits, BYTE byteSize) {
  // One and a half and two stop bits share CSTOPB, so the byte size must tell them apart. Two stop
  // bits with five data bits are refused, since they would read back as ONE5STOPBITS.
  switch (stopBits) {
    case ONESTOPBIT: return 0;
    case ONE5STOPBITS:
      if (byteSize != 5) return std::nullopt;
      return CSTOPB;
    case TWOSTOPBITS:
      if (byteSize == 5) return std::nullopt;
      return CSTOPB;
    default: return std::nullopt;
  }
}

BYTE ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

BYTE ParityOf(tcflag_t cflag) {
  // Without PARENB the other parity bits mean nothing, and MakeRaw may leave them set.
  if ((cflag & PARENB) == 0) return NOPARITY;
  const bool odd = (cflag & PARODD) != 0;
  if (kStickParity != 0 && (cflag & kStickParity) != 0) return odd ? MARKPARITY : SPACEPARITY;
  return odd ? ODDPARITY : EVENPARITY;
}

}  // namespace

// Rate, format and flow-control characters come from the terminal once LineStateOf has run over
// this; XonLim, XoffLim and the DTR mode stay as set here.
DCB FreshLineState() {
  DCB dcb;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 8;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

// The speed and CSTOPB are left alone, so a port found at 9600 with two stop bits stays so until
// SetCommState.
void MakeRaw(termios& t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                         IXANY | INPCK);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CRTSCTS);
  // CREAD turns the receiver on; CLOCAL ignores the modem control lines, so an instrument that
  // raises no carrier does not look hung up.
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

std::optional<termios> ApplyLineState(const termios& t, const DCB& dcb) {
  const auto speed = SpeedOf(dcb.BaudRate);
  const auto size = SizeFlag(dcb.ByteSize);
  const auto parity = ParityFlags(dcb.Parity);
  const auto stop = StopFlag(dcb.StopBits, dcb.ByteSize);
  if (!speed || !size || !parity || !stop) return std::nullopt;
  // With one character for both, the line could not tell stop from resume. Without software flow
  // control the two may be equal.
  if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return std::nullopt;

  termios out = t;
  if (cfsetispeed(&out, *speed) != 0 || cfsetospeed(&out, *speed) != 0) return std::nullopt;
  out.c_cflag &= ~kFormatFlags;
  out.c_cflag |= *size | *parity | *stop;
  // termios has a single flag for both directions, so asking for either one turns on both.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) out.c_cflag |= CRTSCTS;
  out.c_iflag &= ~kSoftwareFlowFlags;
  if (dcb.fOutX) out.c_iflag |= IXON;
  if (dcb.fInX) out.c_iflag |= IXOFF;
  out.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  out.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  return out;
}

DCB LineStateOf(const termios& t, const DCB& kept) {
  DCB dcb = kept;
  // The output speed stands for both, as ApplyLineState sets the two alike.
  dcb.BaudRate = RateOf(cfgetospeed(&t));
  dcb.ByteSize = ByteSizeOf(t.c_cflag);
  dcb.Parity = ParityOf(t.c_cflag);
  dcb.StopBits = (t.c_cflag & CSTOPB) == 0 ? ONESTOPBIT
                 : dcb.ByteSize == 5       ? ONE5STOPBITS
                                           : TWOSTOPBITS;
  // CRTSCTS stands for both CTS output flow and RTS handshaking; a DCB that
  // asked for one of them is what the handle keeps.
  const bool hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
  const bool keptHardwareFlow = kept.fOutxCtsFlow || kept.fRtsControl == RTS_CONTROL_HANDSHAKE;
  if (hardwareFlow && !keptHardwareFlow) {
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  } else if (!hardwareFlow && keptHardwareFlow) {
    dcb.fOutxCtsFlow = 0;
    // Only handshaking contradicts a cleared CRTSCTS; a kept RTS mode such as disabled still holds
    // and is left.
    if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) dcb.fRtsControl = RTS_CONTROL_ENABLE;
  }
  dcb.fOutX = (t.c_iflag & IXON) != 0;
  dcb.fInX = (t.c_iflag & IXOFF) != 0;
  dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return dcb;
}

// Bits outside the masks are ignored, so a driver that adjusts some unrelated flag does not make
// SetCommState roll back.
bool SameLineState(const termios& a, const termios& b) {
  return cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b) &&
         (a.c_cflag & kFormatFlags) == (b.c_cflag & kFormatFlags) &&
         (a.c_iflag & kSoftwareFlowFlags) == (b.c_iflag & kSoftwareFlowFlags) &&
         a.c_cc[VSTART] == b.c_cc[VSTART] && a.c_cc[VSTOP] == b.c_cc[VSTOP];
}

}  // namespace ranvel::platform
