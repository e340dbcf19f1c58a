// The serial contract on the POSIX backend over the kernel's own drivers, in
// the test guest: a 16550 UART (COM2, the instrument on the UART joined to
// it) and a USB serial adapter (COM33, the instrument on the UART joined to
// its line), which the host pulls for the row that needs it.
#include <poll.h>
#include <unistd.h>

#include <optional>

#include "platform/posix/PosixSerial.h"
#include "tests/support/SerialContract.h"
#include "tests/vm/GuestMachine.h"

// One of the guest's lines, the instrument at its far end; `quiet` is
// another port that carries nothing. In the guest every row must run: a
// line that is missing fails its rows rather than skip them.
class DriverLine : public ranvel::testing::SerialLine {
 public:
  DriverLine(const ranvel::testing::GuestLine& line, std::string quiet)
      : line_(line),
        quiet_(std::move(quiet)),
        serial_(ranvel::testing::GuestRoots()),
        far_(line.farEnd) {}

  std::optional<std::string> Unavailable() override {
    std::optional<std::string> why;
    if (!ranvel::testing::WaitForDevice(line_.device, true))
      why = line_.device.string() + " is not there";
    else if (!far_.open())
      why = "cannot open " + line_.farEnd.string();
    if (why) ADD_FAILURE() << *why;
    return why;
  }
  ranvel::platform::SerialBackend& serial() override { return serial_; }
  std::string Quiet() override { return quiet_; }
  std::string Talking() override { return line_.name; }
  std::string Arrive() override {
    const std::string bytes = "Bx: 1.0 By: 2.0\r\n";
    EXPECT_TRUE(far_.Send(bytes));
    EXPECT_TRUE(ranvel::testing::WaitForQueued(line_.device, static_cast<int>(bytes.size())));
    return bytes;
  }
  void ArriveEveryByte() override {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_TRUE(far_.Send(all));
    EXPECT_TRUE(ranvel::testing::WaitForQueued(line_.device, static_cast<int>(all.size())));
  }
  std::variant<std::string, Why> ReachedTheInstrument() override {
    pollfd p{far_.fd(), POLLIN, 0};
    char buffer[256];
    while (::poll(&p, 1, 500) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(far_.fd(), buffer, sizeof buffer);
      if (n <= 0) break;
      reached_.append(buffer, static_cast<std::size_t>(n));
    }
    return reached_;
  }
  std::string Doomed() override { return line_.name; }

 protected:
  const ranvel::testing::GuestLine& line_;

 private:
  std::string quiet_;
  ranvel::platform::PosixSerial serial_;
  ranvel::testing::FarEnd far_;
  std::string reached_;
};

class UartLine final : public DriverLine {
 public:
  // COM4's far end is the USB adapter, which nothing opens here.
  UartLine() : DriverLine(ranvel::testing::kUartLine, "COM4") {}
  std::optional<std::string> Unplug() override {
    return "a UART cannot be pulled; the USB adapter's row holds it";
  }
};

class UsbAdapterLine final : public DriverLine {
 public:
  // COM3's far end is COM2, which nothing opens here.
  UsbAdapterLine() : DriverLine(ranvel::testing::kUsbLine, "COM3") {}
  ~UsbAdapterLine() override {
    if (!pulled_) return;
    EXPECT_EQ(ranvel::testing::AskHost("plug"), "");
    EXPECT_TRUE(ranvel::testing::WaitForDevice(line_.device, true));
  }
  std::optional<std::string> Unplug() override {
    pulled_ = true;
    std::string problem = ranvel::testing::AskHost("unplug");
    if (problem.empty() && !ranvel::testing::WaitForDevice(line_.device, false))
      problem = "the adapter's device stayed";
    if (problem.empty()) return std::nullopt;
    ADD_FAILURE() << problem;
    return problem;
  }

 private:
  bool pulled_ = false;
};

namespace ranvel::testing {
using DriverLines = ::testing::Types<UartLine, UsbAdapterLine>;
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, DriverLines);
}  // namespace ranvel::testing
