// The serial contract on the Win32 backend and the serial lines that
// tools/test-wine.sh offers: one carrying a frame every 100 ms, one silent,
// one carrying every byte value.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/SerialBackend.h"
#include "tests/platform/win32/TestLineFixture.h"
#include "tests/platform/win32/WineHost.h"
#include "tests/support/SerialContract.h"

class Win32Line final : public ranvel::testing::SerialLine {
 public:
  std::optional<std::string> Unavailable() override {
    using ranvel::testing::TestLine;
    const auto frames = TestLine("RANVEL_TEST_FRAMES_PORT");
    const auto silent = TestLine("RANVEL_TEST_SILENT_PORT");
    const auto bytes = TestLine("RANVEL_TEST_BYTES_PORT");
    const auto input = TestLine("RANVEL_TEST_FRAMES_INPUT");
    if (!frames || !silent || !bytes || !input)
      return "no test lines: tools/test-wine.sh offers them in RANVEL_TEST_FRAMES_PORT, "
             "RANVEL_TEST_SILENT_PORT and RANVEL_TEST_BYTES_PORT, and what reaches the frames "
             "line's instrument in the file RANVEL_TEST_FRAMES_INPUT";
    frames_ = *frames;
    silent_ = *silent;
    bytes_ = *bytes;
    input_ = *input;
    return std::nullopt;
  }

  ranvel::platform::SerialBackend& serial() override { return ranvel::platform::NativeSerial(); }
  std::string Quiet() override { return silent_; }
  std::string Talking() override { return frames_; }
  // The frames line sends on its own; wait for two or three frames.
  std::string Arrive() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::string stream;
    for (int i = 0; i < 4; ++i) stream += ranvel::testing::kLineFrame;
    return stream;
  }
  // The bytes line sends the 256 byte values whole, four times a second.
  std::string EveryByteLine() override { return bytes_; }
  void ArriveEveryByte() override {}
  // The frames line's simulator copies to a file whatever reaches it.
  std::variant<std::string, Why> ReachedTheInstrument() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream in(input_, std::ios::binary);
    if (!in) return Why{"cannot read " + input_};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exact() const override { return false; }
  // A frame may come in between the purge and the read.
  std::size_t MayComeMeanwhile() const override { return sizeof ranvel::testing::kLineFrame - 1; }
  bool reusesHandleValues() const override { return true; }
  std::optional<std::string> SharingNotEnforced() override {
    if (ranvel::testing::RunningUnderWine()) return std::string("Wine does not enforce sharing");
    return std::nullopt;
  }
  std::string Doomed() override { return frames_; }
  std::optional<std::string> Unplug() override {
    if (ranvel::testing::RunningUnderWine())
      return std::string("Wine gives empty successful reads on a vanished pseudo-terminal");
    return std::string("the test lines cannot be pulled from inside the test");
  }

 private:
  std::string frames_, silent_, bytes_, input_;
};

namespace ranvel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, SerialContract, Win32Line);
}  // namespace ranvel::testing
