// The test guest's machine as its tests see it: the serial lines that it
// has (a 16550 UART pair joined as a null modem, a USB serial adapter whose
// line is joined to a third UART) and the host, which pulls the adapter and
// plugs it back on request. Only for the programs that the VM lane
// (tools/vm/) runs inside the guest.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/posix/DeviceNamespace.h"

namespace ranvel::testing {

// One serial line: the port the program opens, by its name and device, and
// the device at the line's far end, where the instrument is.
struct GuestLine {
  const char* what;  // "Uart", "UsbAdapter"
  const char* name;  // "COM2"
  std::filesystem::path device;
  std::filesystem::path farEnd;
};

inline const GuestLine kUartLine{"Uart", "COM2", "/dev/ttyS1", "/dev/ttyS2"};
inline const GuestLine kUsbLine{"UsbAdapter", "COM33", "/dev/ttyUSB0", "/dev/ttyS3"};

// The guest's /sys and /dev, and no run-time names.
platform::DeviceRoots GuestRoots();

// The instrument's end of a line: its far device, opened and set raw to
// 9600 baud 8N1 as the simulator sets it.
class FarEnd {
 public:
  explicit FarEnd(const std::filesystem::path& device);
  ~FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Sends all of `bytes` and waits until the line has carried them; false
  // when it could not.
  bool Send(std::string_view bytes);

 private:
  int fd_ = -1;
};

// How many bytes wait in the input queue of `device`, looked at on a
// descriptor of the caller's own (root passes the exclusive mode of the
// port's holder); -1 when it cannot tell.
int QueuedOn(const std::filesystem::path& device);
// Waits until that is `count`; false if it is not within `limit`.
bool WaitForQueued(const std::filesystem::path& device, int count,
                   std::chrono::seconds limit = std::chrono::seconds(10));

// Asks the host to pull the USB adapter ("unplug") or to plug it back
// ("plug"), and waits for the host's answer: empty when it was done, else
// what went wrong.
std::string AskHost(const std::string& request);

// Waits until `device` exists (or, with present false, is gone); false if
// it does not within `limit`.
bool WaitForDevice(const std::filesystem::path& device, bool present,
                   std::chrono::seconds limit = std::chrono::seconds(60));

// Makes this process the guest's other user (not root, a member of the
// serial ports' group), for good; false when it cannot. For a child that
// fork() made.
bool BecomeOtherUser();

}  // namespace ranvel::testing
