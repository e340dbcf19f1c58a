// The serial contract on the POSIX backend and real pseudo-terminals, named
// in a run-time folder of the test's own.
#include "platform/posix/PosixSerial.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/support/SerialContract.h"

namespace fs = std::filesystem;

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
    talking_.WaitForQueued(static_cast<int>(bytes.size()));
    return bytes;
  }
  std::string Doomed() override { return "COM201"; }
  std::optional<std::string> Unplug() override {
    talking_.CloseMaster();
    return std::nullopt;
  }

 private:
  ranvel::testing::TempFolder folder_;
  ranvel::testing::Pty quiet_;
  ranvel::testing::Pty talking_;
  ranvel::platform::DeviceRoots roots_;
  ranvel::platform::PosixSerial serial_;
};

namespace ranvel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, PosixLine);
}  // namespace ranvel::testing
