// The port logic on the POSIX serial layer and a real pty: the instrument's
// device is listed by its name, opened and read as the program does it.
#include <atomic>
#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "acquisition/FrameReader.h"
#include "platform/posix/PosixSerial.h"
#include "port/PortConnection.h"
#include "port/PortDiscovery.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/support/LogicFixture.h"
#include "tests/support/RecordingOutput.h"

namespace ranvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Keeps names and descriptions in two parallel vectors, index for index; the update brackets have
// no effect.
class Entries final : public TextList {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override {
    names.clear();
    descriptions.clear();
  }
  void Append(const std::string& text, const std::string& description) override {
    names.push_back(text);
    descriptions.push_back(description);
  }
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
};

// Member order matters: roots is built from folder, serial from roots, and useSerial refers to
// serial, so each must be declared after what it needs.
class PosixPortTest : public ::testing::Test {
 protected:
  PosixPortTest() : roots(testing::EmptyRoots(folder.path())), serial(roots) {
    // Two names for one device that differ in prefix, so a listing for "COM" has something to
    // leave out.
    fs::create_symlink(pty.slavePath, roots.runtime / "COM200");
    fs::create_symlink(pty.slavePath, roots.runtime / "AUX7");
    testing::ResetLogicState();
  }
  ~PosixPortTest() override {
    // Runs before the members are destroyed, while serial still exists to close the handle.
    ClosePort();
    testing::ResetLogicState();
  }

  testing::TempFolder folder;
  testing::Pty pty;
  platform::DeviceRoots roots;
  platform::PosixSerial serial;
  platform::UseSerialBackend useSerial{serial};
  testing::RecordingOutput out;
  BindOutputTexts bindOut{out};
};

TEST_F(PosixPortTest, ARunTimeNameIsListedAndOpensReady) {
  Entries list;
  ListDosDevices(list, "COM");
  // AUX7 leads to the same pty but does not begin with the requested prefix.
  EXPECT_THAT(list.names, ElementsAre("COM200"));
  // What the name stands for comes with it, from the same listing.
  EXPECT_THAT(list.descriptions, ElementsAre(fs::canonical(pty.slavePath).string()));

  PortName = "COM200";
  OpenPort();
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_EQ(PortTimeouts.ReadTotalTimeoutConstant, 100u);
  const termios t = pty.SlaveTermios();
  // Read from the terminal itself, so this shows that the speed reached the device.
  EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));

  // Held without sharing: a second program is refused until the port closes.
  platform::PosixSerial other(roots);
  EXPECT_EQ(testing::OpenDevice(other, "COM200"), platform::INVALID_HANDLE_VALUE);
  ClosePort();
  const platform::HANDLE h = testing::OpenDevice(other, "COM200");
  EXPECT_NE(h, platform::INVALID_HANDLE_VALUE);
  other.CloseHandle(h);
}

TEST_F(PosixPortTest, AFrameTheInstrumentSendsIsAccepted) {
  PortName = "COM200";
  OpenPort();
  ASSERT_EQ(out.ready, "Готов ...");
  std::atomic<bool> done{false};
  std::thread instrument([&] {
    // The frame is repeated so that one comes whenever ReadFrame begins to read; 200 sends 20 ms
    // apart last at least 4 s.
    for (int i = 0; i < 200 && !done; ++i) {
      pty.Send("Bx:1.5 By:-2.0 Bz:0.3 B:2.5\r\n");
      std::this_thread::sleep_for(20ms);
    }
  });
  ReadFrame();
  // Must be set before the join, which would otherwise wait for the remaining sends.
  done = true;
  instrument.join();
  EXPECT_EQ(out.ready, "Готов ...");
  EXPECT_TRUE(FrameText.starts_with("Bx:1.5 By:-2.0 Bz:0.3 B:2.5")) << FrameText;
}

TEST_F(PosixPortTest, AnUnpluggedInstrumentEndsAcquisitionWithError4) {
  PortName = "COM200";
  OpenPort();
  ASSERT_EQ(out.ready, "Готов ...");
  // Set by hand, so that the 0 expected below can only come from ReadFrame.
  Running = 1;
  // Closing the master hangs up the slave, as pulling out the device would.
  pty.CloseMaster();
  ReadFrame();
  EXPECT_EQ(out.ready, "Ошибка 4");
  EXPECT_EQ(FrameText, kNoResult);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(Running, 0);
}

}  // namespace
}  // namespace ranvel
