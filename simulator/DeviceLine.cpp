#include "simulator/DeviceLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ranvel::sim {

namespace {

std::string Failed(const std::filesystem::path& path, const char* what) {
  return path.string() + ": " + what + ": " + std::strerror(errno);
}

std::string Busy(const std::filesystem::path& path) {
  return path.string() + " is busy: another program holds it";
}

constexpr tcflag_t kFormat = CSIZE | PARENB | CSTOPB | CRTSCTS;

}  // namespace

void SetInstrumentLine(termios& t) {
  ::cfmakeraw(&t);
  t.c_cflag &= ~kFormat;
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
}

std::variant<DeviceLine, std::string> DeviceLine::Open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  // A line that a program holds exclusively (TIOCEXCL) refuses the open
  // itself.
  if (!fd.valid() && errno == EBUSY) return Busy(path);
  if (!fd.valid()) return Failed(path, "open");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failed(path, "fstat");
  if (!S_ISCHR(st.st_mode)) return path.string() + " is not a character device";
  termios saved{};
  if (::tcgetattr(fd.get(), &saved) != 0) return path.string() + " is not a serial device";
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Busy(path);
    return Failed(path, "flock");
  }

  termios line = saved;
  SetInstrumentLine(line);
  if (::tcsetattr(fd.get(), TCSANOW, &line) != 0) return Failed(path, "tcsetattr");
  // tcsetattr succeeds when the driver took any part of the settings.
  termios back{};
  if (::tcgetattr(fd.get(), &back) != 0) return Failed(path, "tcgetattr");
  if (::cfgetispeed(&back) != B9600 || ::cfgetospeed(&back) != B9600 ||
      (back.c_cflag & kFormat) != CS8) {
    ::tcsetattr(fd.get(), TCSANOW, &saved);
    return path.string() + ": the driver does not take 9600 baud 8N1";
  }
  // Bytes left from before are not the instrument's.
  ::tcflush(fd.get(), TCIOFLUSH);
  return DeviceLine(std::move(fd), saved, path);
}

DeviceLine::~DeviceLine() {
  if (!fd_.valid()) return;
  // The run is over: what the line has not carried yet is dropped, so that
  // closing does not wait for a line that cannot drain.
  ::tcflush(fd_.get(), TCOFLUSH);
  ::tcsetattr(fd_.get(), TCSANOW, &saved_);
}

}  // namespace ranvel::sim
