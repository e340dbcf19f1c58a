// Real pseudo-terminals and fake device trees for the tests of the POSIX
// serial layer.
#pragma once

#include <termios.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/SerialBackend.h"
#include "tests/support/SerialCalls.h"
#include "tests/support/TempFolder.h"
#include "platform/posix/DeviceNamespace.h"

namespace ranvel::testing {

// An openpty() pair: the master stands for the instrument, the slave for the
// serial device; `slave` is a descriptor of the test's own on the device.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The instrument sends `bytes`.
  void Send(std::string_view bytes) const;
  // Waits (at most a few seconds) until the device's input queue holds
  // `count` bytes; false if it never does.
  bool WaitForQueued(int count) const;
  int Queued() const;
  // The instrument goes away (the cable is pulled).
  void CloseMaster();
  termios SlaveTermios() const;

  int master = -1;
  int slave = -1;
  std::filesystem::path slavePath;
};

// Roots with no present ports and a private run-time folder in `base`.
platform::DeviceRoots EmptyRoots(const std::filesystem::path& base);

}  // namespace ranvel::testing
