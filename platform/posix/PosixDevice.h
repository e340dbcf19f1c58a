// One serial device held open for reading: exclusively, in raw mode, and
// given back on release as it was found.
#pragma once

#include <termios.h>

#include <variant>

#include "platform/SerialApi.h"
#include "platform/posix/UniqueFd.h"

namespace ranvel::platform {

class PosixDevice {
 public:
  // Takes `fd`, a device opened read-only without becoming its controlling
  // terminal: checks on it that it is a character device, takes it for this
  // handle alone (flock, then TIOCEXCL) and makes it raw. Gives the Windows
  // error code when any step fails; the descriptor is closed again then.
  static std::variant<PosixDevice, DWORD> Open(UniqueFd fd);

  // Leaves exclusive mode, restores the termios found at open, all but
  // local echo, and closes.
  ~PosixDevice();
  PosixDevice(PosixDevice&& other) noexcept = default;
  PosixDevice& operator=(PosixDevice&&) = delete;
  PosixDevice(const PosixDevice&) = delete;
  PosixDevice& operator=(const PosixDevice&) = delete;

  int fd() const { return fd_.get(); }

 private:
  PosixDevice(UniqueFd fd, const termios& saved) : fd_(std::move(fd)), saved_(saved) {}

  UniqueFd fd_;  // not valid once moved from
  termios saved_;
};

}  // namespace ranvel::platform
