#include "platform/posix/PosixDevice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/PosixErrors.h"
#include "platform/posix/PosixLineState.h"

namespace ranvel::platform {

std::variant<PosixDevice, DWORD> PosixDevice::Open(UniqueFd fd) {
  if (!fd.valid()) return ERROR_INVALID_HANDLE;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ErrorFromErrno(errno);
  // Checked on what was opened: the name may have been pointed elsewhere
  // since it was looked up.
  if (!S_ISCHR(st.st_mode)) return ERROR_FILE_NOT_FOUND;

  // flock is released by the kernel whatever way the holder ends, so no
  // stale lock file can keep the port busy.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return ErrorFromErrno(errno);
  if (::ioctl(fd.get(), TIOCEXCL) != 0) {
    const int error = errno;
    if (error != EINVAL && error != ENOTTY) return ErrorFromErrno(error);
  }

  termios saved{};
  if (::tcgetattr(fd.get(), &saved) != 0) {
    const DWORD error = ErrorFromErrno(errno);
    ::ioctl(fd.get(), TIOCNXCL);
    return error;
  }
  termios raw = saved;
  MakeRaw(raw);
  if (::tcsetattr(fd.get(), TCSANOW, &raw) != 0) {
    const DWORD error = ErrorFromErrno(errno);
    ::ioctl(fd.get(), TIOCNXCL);
    return error;
  }
  return PosixDevice(std::move(fd), saved);
}

PosixDevice::~PosixDevice() {
  if (!fd_.valid()) return;
  // Echo stays off: with it on, the line discipline would send back to the
  // instrument every byte that comes while the device closes (and for as
  // long as anyone else keeps it open).
  termios restored = saved_;
  restored.c_lflag &= ~tcflag_t(ECHO | ECHONL);
  ::tcsetattr(fd_.get(), TCSANOW, &restored);
  // A terminal left exclusive stays busy for other users as long as anyone
  // holds its other end (a pty's master).
  ::ioctl(fd_.get(), TIOCNXCL);
}

}  // namespace ranvel::platform
