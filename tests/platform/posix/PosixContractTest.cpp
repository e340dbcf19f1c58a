// The serial contract on the POSIX backend and real pseudo-terminals, named
// in a run-time folder of the test's own.
#include <poll.h>
#include <unistd.h>

#include "platform/posix/PosixSerial.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/support/SerialContract.h"

namespace fs = std::filesystem;

// Two pseudo-terminals play the devices. Their slave paths are linked under the runtime root as
// COM200, which nothing sends on, and COM201, which the test drives from its master end.
class PosixLine final : public ranvel::testing::SerialLine {
 public:
  PosixLine() : roots_(ranvel::testing::EmptyRoots(folder_.path())), serial_(roots_) {
    fs::create_symlink(quiet_.slavePath, roots_.runtime / "COM200");
    fs::create_symlink(talking_.slavePath, roots_.runtime / "COM201");
  }

  ranvel::platform::SerialBackend& serial() override { return serial_; }
  std::string Quiet() override { return "COM200"; }
  std::string Talking() override { return "COM201"; }
  std::string Arrive() override {
    const std::string bytes = "Bx: 1.0 By: 2.0\r\n";
    talking_.Send(bytes);
    // Waiting for the whole count, 17 bytes here, keeps the contract from reading before the text
    // is there.
    talking_.WaitForQueued(static_cast<int>(bytes.size()));
    return bytes;
  }
  void ArriveEveryByte() override {
    std::string all;
    // The counter is an int because a byte-wide one would wrap and never reach 256. The zero byte
    // counts too, as the string goes by length.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    talking_.Send(all);
    talking_.WaitForQueued(static_cast<int>(all.size()));
  }
  // What the master side can read: the device's output (an echo, say).
  std::variant<std::string, Why> ReachedTheInstrument() override {
    pollfd p{talking_.master, POLLIN, 0};
    char buffer[256];
    // Each chunk restarts the 200 ms wait, so the loop ends after that much silence, or on a
    // hangup with nothing left to read.
    while (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(talking_.master, buffer, sizeof buffer);
      if (n <= 0) break;
      reached_.append(buffer, static_cast<std::size_t>(n));
    }
    // The text builds up over calls, so a later call returns the earlier bytes as well.
    return reached_;
  }
  std::string Doomed() override { return "COM201"; }
  std::optional<std::string> Unplug() override {
    // Closing the master hangs up COM201, the port Doomed names; COM200 stays up.
    talking_.CloseMaster();
    return std::nullopt;
  }

 private:
  // Declaration order is construction order: the roots need the folder's path, and the backend
  // needs the roots.
  ranvel::testing::TempFolder folder_;
  ranvel::testing::Pty quiet_;
  ranvel::testing::Pty talking_;
  ranvel::platform::DeviceRoots roots_;
  ranvel::platform::PosixSerial serial_;
  std::string reached_;
};

namespace ranvel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, PosixLine);
}  // namespace ranvel::testing
