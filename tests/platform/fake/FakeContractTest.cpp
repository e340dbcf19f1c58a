// The serial contract on the in-memory fake that the logic's tests use.
#include "platform/fake/FakeSerial.h"
#include "tests/support/SerialContract.h"

class FakeLine final : public ranvel::testing::SerialLine {
 public:
  FakeLine() {
    fake.AddDevice("COM3");
    fake.AddDevice("COM4");
    fake.names = std::string("COM3\0COM4\0", 10) + '\0';
  }

  ranvel::platform::SerialBackend& serial() override { return fake; }
  std::string Quiet() override { return "COM3"; }
  std::string Talking() override { return "COM4"; }
  std::string Arrive() override {
    const std::string bytes = "Bx: 1.0 By: 2.0\r\n";
    fake.Receive(bytes);
    return bytes;
  }
  void ArriveEveryByte() override {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    fake.Receive(all);
  }
  // The fake has no way to the instrument at all.
  std::variant<std::string, Why> ReachedTheInstrument() override { return std::string(); }
  bool realTime() const override { return false; }
  std::string Doomed() override { return "COM4"; }
  std::optional<std::string> Unplug() override {
    fake.Unplug("COM4");
    return std::nullopt;
  }

  ranvel::platform::FakeSerial fake;
};

namespace ranvel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, FakeLine);
}  // namespace ranvel::testing
